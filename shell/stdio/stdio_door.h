// The scripting front door: JSON lines on standard input and output.
#pragma once

#include <string>

namespace tessel {

class Backend;

// `tessel rpc`: each input line {"id":ANY,"cmd":NAME,"args":{…}} is answered
// by one line {"id":ANY,"ok":RESULT} or {"id":ANY,"err":"message"}, in
// completion order; events arrive as {"event":CHANNEL,"payload":{…}}. At the
// end of input the calls under way are answered and 0 is returned.
int run_rpc(Backend& backend);

// `tessel call NAME [ARGS_JSON]`: prints the compact result and returns 0,
// or prints the message on standard error and returns 1. For queue_job and
// search_start it then prints that id's events up to the final one.
int run_call(Backend& backend, const std::string& name, const std::string& args_json);

}  // namespace tessel
