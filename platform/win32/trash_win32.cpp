// The Recycle Bin. Items go there through the shell's file operation with
// a sink that refuses a permanent delete (recycle_sink.h); where the shell
// has no such operation (it is a stub under Wine), through SHFileOperationW
// with FOF_ALLOWUNDO and FOF_WANTNUKEWARNING, so that an item which can't
// be recycled is never deleted without the shell asking first, and with no
// one to answer, stays. The Recycle Bin is listed and restored through its
// shell folder.

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <shobjidl.h>
#include <propkey.h>

#include "platform/dir_handle.h"
#include "platform/trash.h"
#include "platform/win32/fs_win32.h"
#include "platform/win32/recycle_sink.h"
#include "platform/win32/wide.h"

namespace tessel::platform {

namespace {

// COM for the calling thread, for the length of one call.
class ComScope {
 public:
  ComScope() : hr_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
  ~ComScope() {
    if (SUCCEEDED(hr_)) CoUninitialize();
  }

 private:
  HRESULT hr_;
};

template <class T>
class Com {
 public:
  Com() = default;
  ~Com() {
    if (p_) p_->Release();
  }
  Com(const Com&) = delete;
  Com& operator=(const Com&) = delete;
  T** put() { return &p_; }
  T* operator->() const { return p_; }
  T* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

std::string hresult_text(HRESULT hr) {
  if (HRESULT_FACILITY(hr) == FACILITY_WIN32) return error_from_code(HRESULT_CODE(hr)).text;
  return error_from_code(static_cast<int>(hr)).text;
}

constexpr const char* kWouldDelete = "it can't go to the Recycle Bin here, and Tessel won't delete it for good";

enum class Outcome { Done, Refused, Unavailable };

// Through the shell's file operation; Unavailable when the shell has none.
Outcome recycle_with_file_operation(const std::wstring& path, std::string& error) {
  Com<IFileOperation> op;
  if (FAILED(CoCreateInstance(CLSID_FileOperation, nullptr, CLSCTX_ALL, IID_PPV_ARGS(op.put())))) {
    return Outcome::Unavailable;
  }
  if (FAILED(op->SetOperationFlags(FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI |
                                   FOFX_RECYCLEONDELETE | FOF_WANTNUKEWARNING))) {
    return Outcome::Unavailable;
  }
  Com<IShellItem> item;
  HRESULT hr = SHCreateItemFromParsingName(path.c_str(), nullptr, IID_PPV_ARGS(item.put()));
  if (FAILED(hr)) {
    error = hresult_text(hr);
    return Outcome::Refused;
  }
  win32::RecycleOnlySink sink;
  if (FAILED(op->DeleteItem(item.get(), &sink))) return Outcome::Unavailable;
  hr = op->PerformOperations();
  if (hr == E_NOTIMPL) return Outcome::Unavailable;
  BOOL aborted = FALSE;
  op->GetAnyOperationsAborted(&aborted);
  if (sink.refused()) {
    error = kWouldDelete;
    return Outcome::Refused;
  }
  if (FAILED(hr) || aborted) {
    error = FAILED(hr) ? hresult_text(hr) : "the move was cancelled";
    return Outcome::Refused;
  }
  return Outcome::Done;
}

// Through SHFileOperationW, never without FOF_WANTNUKEWARNING.
bool recycle_with_shell_operation(const std::wstring& path, std::string& error) {
  std::wstring from = path;
  from.push_back(L'\0');  // the list ends with a second NUL
  SHFILEOPSTRUCTW op{};
  op.wFunc = FO_DELETE;
  op.pFrom = from.c_str();
  op.fFlags = FOF_ALLOWUNDO | FOF_WANTNUKEWARNING | FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
  int rc = SHFileOperationW(&op);
  if (rc == 0 && !op.fAnyOperationsAborted) return true;
  error = op.fAnyOperationsAborted ? std::string(kWouldDelete) : error_from_code(rc).text;
  return false;
}

// The path as the shell takes it: no "\\?\" prefix, backslashes.
std::wstring shell_path(const std::string& path) {
  std::wstring w = win32::to_wide(path);
  for (wchar_t& c : w) {
    if (c == L'/') c = L'\\';
  }
  return w;
}

}  // namespace

Status<std::string> move_to_trash(const std::string& path) {
  const std::wstring wide = shell_path(path);
  if (GetFileAttributesW(win32::file_path(path).c_str()) == INVALID_FILE_ATTRIBUTES) {
    return fail(win32::last_error().text);
  }
  ComScope com;
  std::string error;
  Outcome outcome = recycle_with_file_operation(wide, error);
  if (outcome == Outcome::Unavailable) outcome = recycle_with_shell_operation(wide, error) ? Outcome::Done : Outcome::Refused;
  if (outcome != Outcome::Done) return fail(error);
  // Whatever the shell said, the item must be gone from its place.
  if (GetFileAttributesW(win32::file_path(path).c_str()) != INVALID_FILE_ATTRIBUTES) {
    return fail(std::string("the Recycle Bin didn't take it"));
  }
  return Ok{};
}

Status<std::string> move_to_trash(const DirHandle& folder, const std::string& name) {
  // The shell takes paths only: the folder's present path.
  auto path = win32::path_of_handle(reinterpret_cast<HANDLE>(folder.handle()));
  if (!path) return fail(std::string("the folder's path can't be told"));
  return move_to_trash(*path + "\\" + name);
}

namespace {

// Each item of the Recycle Bin's shell folder, with the folder itself.
template <class Visit>
Status<std::string> each_recycled(Visit&& visit) {
  Com<IShellFolder> desktop;
  if (FAILED(SHGetDesktopFolder(desktop.put()))) return fail(std::string("the shell has no desktop folder"));
  PIDLIST_ABSOLUTE bin_id = nullptr;
  HRESULT hr = SHGetSpecialFolderLocation(nullptr, CSIDL_BITBUCKET, &bin_id);
  if (FAILED(hr)) return fail(hresult_text(hr));
  Com<IShellFolder2> bin;
  hr = desktop->BindToObject(bin_id, nullptr, IID_PPV_ARGS(bin.put()));
  CoTaskMemFree(bin_id);
  if (FAILED(hr)) return fail(hresult_text(hr));
  Com<IEnumIDList> items;
  hr = bin->EnumObjects(nullptr, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN, items.put());
  if (FAILED(hr)) return fail(hresult_text(hr));
  if (hr == S_FALSE || !items) return Ok{};
  for (;;) {
    PITEMID_CHILD child = nullptr;
    if (items->Next(1, &child, nullptr) != S_OK) break;
    visit(bin.get(), child);
    CoTaskMemFree(child);
  }
  return Ok{};
}

std::wstring display_of(IShellFolder2* bin, PCUITEMID_CHILD child, SHGDNF how) {
  STRRET ret{};
  if (FAILED(bin->GetDisplayNameOf(child, how, &ret))) return {};
  wchar_t* text = nullptr;
  if (FAILED(StrRetToStrW(&ret, child, &text))) return {};
  std::wstring out = text;
  CoTaskMemFree(text);
  return out;
}

// One detail of an item (its former folder, its deletion time).
bool detail(IShellFolder2* bin, PCUITEMID_CHILD child, DWORD pid, VARIANT& out) {
  SHCOLUMNID id{PSGUID_DISPLACED, pid};
  VariantInit(&out);
  return SUCCEEDED(bin->GetDetailsEx(child, &id, &out));
}

// The Recycle Bin folder's second column is the former folder; a shell
// whose folder gives no details by property still shows it there.
constexpr UINT kOriginalLocationColumn = 1;

std::wstring column_text(IShellFolder2* bin, PCUITEMID_CHILD child, UINT column) {
  SHELLDETAILS details{};
  if (FAILED(bin->GetDetailsOf(child, column, &details))) return {};
  wchar_t* text = nullptr;
  if (FAILED(StrRetToStrW(&details.str, child, &text))) return {};
  std::wstring out = text;
  CoTaskMemFree(text);
  return out;
}

int64_t millis_of(const VARIANT& v) {
  FILETIME ft{};
  if (v.vt == VT_DATE) {
    SYSTEMTIME st;
    if (!VariantTimeToSystemTime(v.date, &st) || !SystemTimeToFileTime(&st, &ft)) return 0;
  } else {
    return 0;
  }
  FileTime t = win32::file_time((static_cast<int64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
  return t.known && t.sec > 0 ? t.sec * 1000 : 0;  // whole seconds, as the listing shows them
}

}  // namespace

Result<std::vector<TrashItem>, std::string> list_trash() {
  ComScope com;
  std::vector<TrashItem> out;
  auto listed = each_recycled([&](IShellFolder2* bin, PCUITEMID_CHILD child) {
    TrashItem item;
    item.id = win32::to_utf8(display_of(bin, child, SHGDN_INFOLDER | SHGDN_FORPARSING));
    item.name = win32::to_utf8(display_of(bin, child, SHGDN_INFOLDER));
    VARIANT from, when;
    if (detail(bin, child, PID_DISPLACED_FROM, from) && from.vt == VT_BSTR) item.folder = win32::to_utf8(from.bstrVal);
    if (item.folder.empty()) item.folder = win32::to_utf8(column_text(bin, child, kOriginalLocationColumn));
    if (detail(bin, child, PID_DISPLACED_DATE, when)) item.deleted = millis_of(when);
    VariantClear(&from);
    VariantClear(&when);
    // The item's own attributes, as it had them; a link to a folder is no folder.
    WIN32_FIND_DATAW found{};
    if (SUCCEEDED(SHGetDataFromIDListW(bin, child, SHGDFIL_FINDDATA, &found, sizeof found))) {
      item.is_dir = win32::is_link(found.dwFileAttributes, found.dwReserved0)
                        ? false
                        : (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    } else {
      SFGAOF attributes = SFGAO_FOLDER | SFGAO_LINK;
      PCUITEMID_CHILD one[1] = {child};
      if (SUCCEEDED(bin->GetAttributesOf(1, one, &attributes))) {
        item.is_dir = (attributes & SFGAO_FOLDER) && !(attributes & SFGAO_LINK);
      }
    }
    out.push_back(std::move(item));
  });
  if (!listed) return fail(listed.error());
  return out;
}

namespace {

// Runs the verb `verb` of the Recycle Bin's context menu on the items with
// the ids of `items`, all at once.
Status<std::string> invoke_on(const std::vector<TrashItem>& items, const char* verb) {
  ComScope com;
  std::vector<PITEMID_CHILD> chosen;
  Com<IShellFolder2> kept;
  std::string missing;
  auto listed = each_recycled([&](IShellFolder2* bin, PCUITEMID_CHILD child) {
    const std::string id = win32::to_utf8(display_of(bin, child, SHGDN_INFOLDER | SHGDN_FORPARSING));
    for (const auto& item : items) {
      if (item.id == id) chosen.push_back(ILCloneChild(child));
    }
    if (!kept) {
      bin->AddRef();
      *kept.put() = bin;
    }
  });
  auto release = [&] {
    for (auto* c : chosen) CoTaskMemFree(c);
  };
  if (!listed) return fail(listed.error());
  if (chosen.size() != items.size()) {
    release();
    return fail(std::string("an item isn't in the Recycle Bin anymore"));
  }
  if (chosen.empty()) return Ok{};
  Com<IContextMenu> menu;
  HRESULT hr = kept->GetUIObjectOf(nullptr, static_cast<UINT>(chosen.size()),
                                   const_cast<PCUITEMID_CHILD_ARRAY>(chosen.data()), IID_IContextMenu, nullptr,
                                   reinterpret_cast<void**>(menu.put()));
  if (SUCCEEDED(hr)) {
    HMENU popup = CreatePopupMenu();
    menu->QueryContextMenu(popup, 0, 1, 0x7fff, CMF_NORMAL);
    CMINVOKECOMMANDINFO invoke{};
    invoke.cbSize = sizeof invoke;
    invoke.lpVerb = verb;
    invoke.fMask = CMIC_MASK_FLAG_NO_UI;
    invoke.nShow = SW_HIDE;
    hr = menu->InvokeCommand(&invoke);
    DestroyMenu(popup);
  }
  release();
  if (FAILED(hr)) return fail(hresult_text(hr));
  return Ok{};
}

}  // namespace

Status<std::string> restore_from_trash(const std::vector<TrashItem>& items) {
  // Two items for one place, or a place taken, would replace something:
  // refused before anything is restored.
  for (size_t i = 0; i < items.size(); ++i) {
    const std::string place = items[i].folder + "\\" + items[i].name;
    for (size_t j = i + 1; j < items.size(); ++j) {
      if (CompareStringOrdinal(win32::to_wide(place).c_str(), -1,
                               win32::to_wide(items[j].folder + "\\" + items[j].name).c_str(), -1,
                               TRUE) == CSTR_EQUAL) {
        return fail("two items would go back to " + place);
      }
    }
    if (GetFileAttributesW(win32::file_path(place).c_str()) != INVALID_FILE_ATTRIBUTES) {
      return fail(place + " is taken");
    }
  }
  return invoke_on(items, "undelete");
}

Status<std::string> delete_from_trash(const std::vector<TrashItem>& items) { return invoke_on(items, "delete"); }

}  // namespace tessel::platform
