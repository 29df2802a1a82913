#include "shell/xscreensaver_programs.h"

#include <cctype>
#include <optional>
#include <vector>

namespace diascope {
namespace {

constexpr std::string_view kProgramsResource = "programs:";
constexpr std::string_view kBlanks = " \t";

struct Line {
  size_t begin = 0;  // offset of its first character
  size_t end = 0;    // offset of its end of line (or of the file's end)
};

std::vector<Line> Lines(std::string_view file) {
  std::vector<Line> lines;
  size_t at = 0;
  while (at < file.size()) {
    const size_t nl = file.find('\n', at);
    const size_t end = nl == std::string_view::npos ? file.size() : nl;
    lines.push_back({at, end});
    at = end + 1;
  }
  return lines;
}

std::string_view TrimLeft(std::string_view s) {
  const size_t first = s.find_first_not_of(kBlanks);
  return first == std::string_view::npos ? std::string_view() : s.substr(first);
}

std::string_view TrimRight(std::string_view s) {
  const size_t last = s.find_last_not_of(" \t\r");
  return last == std::string_view::npos ? std::string_view() : s.substr(0, last + 1);
}

// A line whose value goes on in the next: it ends in an odd number of
// backslashes (an even number are escaped backslashes).
bool Continued(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  size_t count = 0;
  while (count < line.size() && line[line.size() - 1 - count] == '\\') ++count;
  return count % 2 == 1;
}

bool Blank(std::string_view line) { return TrimRight(line).empty(); }

// Blanks reduced to one space, none at the ends.
std::string Words(std::string_view s) {
  std::string out;
  bool blank = false;
  for (const char c : s) {
    if (c == ' ' || c == '\t') {
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

// The command line of a hack's line of the list, or "" for none.
std::string CommandOf(std::string_view line) {
  std::string_view s = TrimRight(line);
  if (Continued(s)) s = TrimRight(s.substr(0, s.size() - 1));
  if (s.size() >= 2 && s.substr(s.size() - 2) == "\\n") s = TrimRight(s.substr(0, s.size() - 2));
  s = TrimLeft(s);
  if (!s.empty() && s[0] == '-') s = TrimLeft(s.substr(1));
  // A visual: a word and a colon before the rest.
  size_t word = 0;
  while (word < s.size() && (std::isalnum(static_cast<unsigned char>(s[word])) || s[word] == '_' || s[word] == '-'))
    ++word;
  if (word > 0 && word < s.size() && s[word] == ':' &&
      (word + 1 == s.size() || s[word + 1] == ' ' || s[word + 1] == '\t' || s[word + 1] == '"'))
    s = TrimLeft(s.substr(word + 1));
  if (!s.empty() && s[0] == '"') {
    const size_t close = s.find('"', 1);
    s = close == std::string_view::npos ? std::string_view() : TrimLeft(s.substr(close + 1));
  }
  return Words(s);
}

// The lines of the programs: value, first (the resource's own line) to
// last (the first line not continued).
struct List {
  size_t first = 0;
  size_t last = 0;
};

std::optional<List> FindList(std::string_view file, const std::vector<Line>& lines) {
  bool continued = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string_view text = file.substr(lines[i].begin, lines[i].end - lines[i].begin);
    if (!continued && TrimLeft(text).substr(0, kProgramsResource.size()) == kProgramsResource) {
      List list{i, i};
      while (list.last + 1 < lines.size() &&
             Continued(file.substr(lines[list.last].begin, lines[list.last].end - lines[list.last].begin)))
        ++list.last;
      return list;
    }
    continued = Continued(text);
  }
  return std::nullopt;
}

// The hack lines of the list whose command ends in `arguments`.
std::vector<size_t> LinesRunning(std::string_view file, const std::vector<Line>& lines, const List& list,
                                 std::string_view arguments) {
  std::vector<size_t> out;
  const std::string wanted = " " + Words(arguments);
  for (size_t i = list.first + 1; i <= list.last; ++i) {
    const std::string command = CommandOf(file.substr(lines[i].begin, lines[i].end - lines[i].begin));
    if (command.size() > wanted.size() && command.substr(command.size() - wanted.size()) == wanted) out.push_back(i);
  }
  return out;
}

std::string HackLine(std::string_view name, std::string_view program, std::string_view arguments, bool continued) {
  std::string line = "  \"";
  line += name;
  line += "\"  ";
  line += Words(program);
  line += ' ';
  line += Words(arguments);
  line += continued ? "  \\n\\\n" : "  \\n\n";
  return line;
}

}  // namespace

std::string ProgramLine(std::string_view name, std::string_view program, std::string_view arguments) {
  return HackLine(name, program, arguments, true);
}

ProgramsResult AddProgram(std::string_view file, std::string_view name, std::string_view program,
                          std::string_view arguments) {
  const std::vector<Line> lines = Lines(file);
  const std::optional<List> list = FindList(file, lines);
  if (!list) return {ProgramsEdit::NoList, std::string(file)};
  if (!LinesRunning(file, lines, *list, arguments).empty()) return {ProgramsEdit::Unchanged, std::string(file)};

  std::string out(file);
  const Line& last = lines[list->last];
  const std::string_view last_text = file.substr(last.begin, last.end - last.begin);
  if (list->last > list->first && Blank(last_text)) {
    // The usual end of the list, an empty line: the hack goes before it.
    out.insert(last.begin, HackLine(name, program, arguments, true));
    return {ProgramsEdit::Changed, out};
  }
  // The list ends on a line of its own: that line must now go on to ours,
  // and ours ends the list. (The one change to a line that was there.)
  std::string join;
  const std::string_view trimmed = TrimRight(last_text);
  if (list->last == list->first && Blank(TrimLeft(trimmed).substr(kProgramsResource.size()))) {
    join = "\t\\";
  } else if (trimmed.size() >= 2 && trimmed.substr(trimmed.size() - 2) == "\\n") {
    join = "\\";
  } else {
    join = "  \\n\\";
  }
  std::string tail = join + (last.end < file.size() ? "" : "\n");
  const size_t at = last.end;
  out.insert(at, tail);
  const size_t after = at + tail.size() + (last.end < file.size() ? 1 : 0);
  out.insert(after, HackLine(name, program, arguments, false));
  return {ProgramsEdit::Changed, out};
}

ProgramsResult RemoveProgram(std::string_view file, std::string_view arguments) {
  const std::vector<Line> lines = Lines(file);
  const std::optional<List> list = FindList(file, lines);
  if (!list) return {ProgramsEdit::NoList, std::string(file)};
  const std::vector<size_t> found = LinesRunning(file, lines, *list, arguments);
  if (found.empty()) return {ProgramsEdit::Unchanged, std::string(file)};
  std::string out(file);
  for (auto i = found.rbegin(); i != found.rend(); ++i) {
    const Line& line = lines[*i];
    const std::string_view text = file.substr(line.begin, line.end - line.begin);
    if (*i == list->last && !Continued(text)) {
      // It ended the list: an empty line ends it now.
      out.erase(line.begin, line.end - line.begin);
    } else {
      out.erase(line.begin, line.end - line.begin + (line.end < file.size() ? 1 : 0));
    }
  }
  return {ProgramsEdit::Changed, out};
}

bool HasProgram(std::string_view file, std::string_view arguments) {
  const std::vector<Line> lines = Lines(file);
  const std::optional<List> list = FindList(file, lines);
  return list && !LinesRunning(file, lines, *list, arguments).empty();
}

}  // namespace diascope
