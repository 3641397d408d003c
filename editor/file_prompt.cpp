/*
 * Checks a typed file name and decides whether the prompt may close with it. Submit first asks
 * CheckTypedFileName about the text alone and its folder, then looks at what already exists under
 * that name. It either closes with the name in chosen or stays open with a message. A question
 * about replacing a file lives in confirming between two Submit calls, and Open resets it.
 */
#include "editor/file_prompt.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

std::string Quoted(const char* format, const std::string& name) {
  // The name can be long: size the line from it.
  std::string out(std::char_traits<char>::length(format) + name.size() + 1, '\0');
  // The "%s" counted in the format leaves two spare bytes: 17 for the folder line plus a name of 4
  // plus 1 makes 22, of which 19 characters are kept.
  const int n = std::snprintf(out.data(), out.size(), format, name.c_str());
  out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return out;
}

bool EndsWith2dt(const std::string& name) {
  // Without this, size() - 4 would wrap round and substr would throw.
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".2dt";
}

}  // namespace

std::string CheckTypedFileName(const std::string& name) {
  const std::size_t first = name.find_first_not_of(' ');
  if (first == std::string::npos) return "Type a file name.";
  if (name.size() > kMaxFileNameBytes) return "The name is too long (at most 4095 bytes).";
  for (char c : name) {
    // Where char is signed, UTF-8 bytes would be negative and count as control characters.
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) return "The name contains control characters.";
  }
  std::error_code ec;
  const fs::path path(name);
  if (fs::is_directory(path, ec)) return Quoted("\"%s\" is a folder.", name);
  const fs::path parent = path.parent_path();
  // A bare name has an empty parent and means the working folder.
  if (!parent.empty() && !fs::is_directory(parent, ec)) return Quoted("The folder of \"%s\" does not exist.", name);
  return {};
}

bool IsWorldFile(const std::string& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return false;
  std::ifstream in(path, std::ios::binary);
  char first = 0;
  return in.get(first) && static_cast<unsigned char>(first) == kWorldFileVersion;
}

std::vector<std::string> ListWorldFiles(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (!it->is_regular_file(typeError)) continue;
    const std::string name = it->path().filename().string();
    if (EndsWith2dt(name)) names.push_back(name);
  }
  // Sorting precedes the cut, so the names kept don't depend on directory order.
  std::sort(names.begin(), names.end());
  if (names.size() > static_cast<std::size_t>(kPromptListedFiles)) names.resize(kPromptListedFiles);
  return names;
}

void FilePrompt::Open(Kind kind_, const std::string& current_) {
  kind = kind_;
  current = current_;
  text = current_;
  files = ListWorldFiles();
  message.clear();
  chosen.clear();
  confirming.clear();
  open = true;
}

FilePrompt::Outcome FilePrompt::Submit(const std::string& typed) {
  if (!open) return Outcome::Cancelled;
  text = typed;
  if (std::string why = CheckTypedFileName(typed); !why.empty()) {
    message = std::move(why);
    confirming.clear();
    return Outcome::Open;
  }
  std::error_code ec;
  // The link itself is examined, so a dangling link exists here and IsWorldFile, which follows it,
  // refuses it.
  const bool exists = fs::exists(fs::symlink_status(typed, ec));
  if (kind == Kind::Load) {
    // A name no file has loads the built-in world, as at a start.
    if (exists && !IsWorldFile(typed)) {
      message = Quoted("\"%s\" is not a world file.", typed);
      return Outcome::Open;
    }
  } else if (exists) {
    if (!IsWorldFile(typed)) {
      message = Quoted("Not saving over \"%s\": it is not a terrain file.", typed);
      confirming.clear();
      return Outcome::Open;
    }
    // Names compare as text: with "a.2dt" current, "b.2dt" asks once, then passes if repeated,
    // while "c.2dt" in between asks anew.
    if (typed != current && confirming != typed) {
      message = Quoted("\"%s\" exists. Press Return again to replace it.", typed);
      confirming = typed;
      return Outcome::Open;
    }
  }
  chosen = typed;
  open = false;
  return Outcome::Accepted;
}

FilePrompt::Outcome FilePrompt::Cancel() {
  open = false;
  return Outcome::Cancelled;
}
