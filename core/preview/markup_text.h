// The pure text steps of office_text: the member sort key, the tag table,
// markup removal, character references and the RTF reader. They read
// outside data and never fail.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessel {

// The order of member names sorted by the name without its digits (byte by
// byte), then by the number all its digits form (0 when none or too large),
// so that slide2.xml comes before slide10.xml: the indexes of `names` in that
// order. Names with equal keys keep their order.
std::vector<size_t> member_order(const std::vector<std::string>& names);

// True for the members whose text office_text reads.
bool is_text_member(std::string_view name);

// One member's XML as plain text: the tag table applied (paragraph and row
// ends become line breaks, cells and tabs become tabs), every tag removed,
// character references decoded, white space trimmed from both ends.
std::string xml_to_text(std::string_view xml);

// Decodes &lt; &gt; &amp; &quot; &apos; and numeric references (&#65;,
// &#x41;); anything else keeps its ampersand.
std::string decode_references(std::string_view text);

// `text` without Unicode white space at either end.
std::string_view trim_white_space(std::string_view text);

// The text of an RTF document (already decoded as UTF-8): destinations such
// as the font table and "\*" groups are left out, \par and friends become
// line breaks, \tab and \cell tabs, \'hh Windows-1252 characters and \uN
// Unicode characters.
std::string rtf_to_text(std::string_view rtf);

}  // namespace tessel
