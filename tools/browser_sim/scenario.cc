/*
 * Parses the scenario text language into a list of Step records. ParseScenario walks the text line
 * by line. Tokenize splits each line into words, honouring double quotes and '#' comments. The
 * first word picks a parser from kVerbs, and that parser reads the rest of the line through a
 * Cursor, filling the Step and returning error text that is empty on success. The first error
 * stops parsing and is reported with its line number. ParseOnTab, ParseConditions, ParseTarget and
 * ParseLevel read clauses shared by several verbs, and ParseKey, ParseDuration and Substitute are
 * also exported for use on their own.
 */
#include "tools/browser_sim/scenario.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <utility>

namespace browser_sim {
namespace {

struct Token {
  std::string text;
  // Set when any part of the token was quoted, so a word that must be taken literally can be
  // quoted to stop it being read as a keyword.
  bool quoted = false;  // any part was quoted: never a keyword
};

// '\r' counts as space so lines ending in CRLF work. '\n' never reaches here, because
// ParseScenario splits on it.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Splits one line into tokens; nothing (and *error) for an unterminated quote. *code_end: where
// the comment, if any, begins.
std::optional<std::vector<Token>> Tokenize(std::string_view line, std::string* error,
                                           std::size_t* code_end) {
  std::vector<Token> tokens;
  std::size_t pos = 0;
  *code_end = line.size();
  while (true) {
    while (pos < line.size() && IsSpace(line[pos])) ++pos;
    // code_end marks where the comment begins, so ParseScenario can store the step's text without
    // it.
    if (pos < line.size() && line[pos] == '#') *code_end = pos;
    if (pos >= line.size() || line[pos] == '#') break;
    Token token;
    bool in_quotes = false;
    while (pos < line.size() && (in_quotes || !IsSpace(line[pos]))) {
      const char c = line[pos++];
      if (c == '"') {
        in_quotes = !in_quotes;
        token.quoted = true;
      } else if (in_quotes && c == '\\' && pos < line.size() &&
                 (line[pos] == '"' || line[pos] == '\\')) {
        token.text.push_back(line[pos++]);
      } else {
        token.text.push_back(c);
      }
    }
    if (in_quotes) {
      *error = "a quote is not closed";
      return std::nullopt;
    }
    tokens.push_back(std::move(token));
  }
  return tokens;
}

// The sign is removed before the "0x" prefix, so "-0x10" gives -16. The rest must read completely
// in the chosen base.
std::optional<std::int64_t> ParseInteger(std::string_view text) {
  int base = 10;
  bool negative = false;
  if (text.starts_with('-')) {
    negative = true;
    text.remove_prefix(1);
  }
  if (text.starts_with("0x") || text.starts_with("0X")) {
    base = 16;
    text.remove_prefix(2);
  }
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return negative ? -value : value;
}

// Reads the tokens of one line from left to right.
class Cursor {
 public:
  // Holds a reference to the token vector, which must outlive the Cursor; in ParseScenario it is
  // the rest vector for the current line.
  explicit Cursor(const std::vector<Token>& tokens) : tokens_(tokens) {}

  [[nodiscard]] bool AtEnd() const { return pos_ >= tokens_.size(); }
  // The next token when it is the keyword (unquoted, exact).
  bool Word(std::string_view word) {
    // A quoted token never matches, so "tab" in quotes is a value, not the keyword.
    if (AtEnd() || tokens_[pos_].quoted || tokens_[pos_].text != word) return false;
    ++pos_;
    return true;
  }
  [[nodiscard]] bool PeekWord(std::string_view word) const {
    return !AtEnd() && !tokens_[pos_].quoted && tokens_[pos_].text == word;
  }
  // Any token is accepted here, keyword or quoted, which is how names, URLs and values are read.
  std::optional<std::string> Any() {
    if (AtEnd()) return std::nullopt;
    return tokens_[pos_++].text;
  }
  // Every remaining token, joined by single spaces.
  std::string Rest() {
    std::string text;
    while (!AtEnd()) {
      if (!text.empty()) text.push_back(' ');
      text += tokens_[pos_++].text;
    }
    return text;
  }
  std::optional<std::int64_t> Integer() {
    if (AtEnd()) return std::nullopt;
    const std::optional<std::int64_t> value = ParseInteger(tokens_[pos_].text);
    // The position moves only when the token reads as an integer, so a caller can try another
    // reading of the same token.
    if (value) ++pos_;
    return value;
  }
  // "tab N" with N > 0.
  std::optional<int> Tab() {
    // On any failure the position goes back to before "tab", so ParseTarget can report its own
    // error. The upper bound keeps the number within an int.
    const std::size_t start = pos_;
    if (Word("tab")) {
      if (const std::optional<std::int64_t> n = Integer(); n && *n > 0 && *n < 0x7FFFFFFF) {
        return static_cast<int>(*n);
      }
    }
    pos_ = start;
    return std::nullopt;
  }
  // "500 ms", "10 s", "2.5s".
  std::optional<int> Duration() {
    if (AtEnd()) return std::nullopt;
    const std::string& first = tokens_[pos_].text;
    std::size_t split = 0;
    while (split < first.size() &&
           ((first[split] >= '0' && first[split] <= '9') || first[split] == '.')) {
      ++split;
    }
    if (split < first.size()) {
      const std::optional<int> ms = ParseDuration(first.substr(0, split), first.substr(split));
      if (ms) ++pos_;
      return ms;
    }
    // A number with no following token has no unit and fails, leaving the position unchanged.
    if (pos_ + 1 >= tokens_.size()) return std::nullopt;
    const std::optional<int> ms = ParseDuration(first, tokens_[pos_ + 1].text);
    if (ms) pos_ += 2;
    return ms;
  }

 private:
  const std::vector<Token>& tokens_;
  std::size_t pos_ = 0;
};

struct NamedKey {
  std::string_view name;
  unsigned key;
};

// Virtual key codes of the keys scenarios name.
constexpr NamedKey kNamedKeys[] = {
    {"Tab", 0x09},    {"Enter", 0x0D},     {"Shift", 0x10},  {"Ctrl", 0x11},     {"Alt", 0x12},
    {"Escape", 0x1B}, {"Space", 0x20},     {"PageUp", 0x21}, {"PageDown", 0x22}, {"End", 0x23},
    {"Home", 0x24},   {"Left", 0x25},      {"Up", 0x26},     {"Right", 0x27},    {"Down", 0x28},
    {"Delete", 0x2E}, {"Backspace", 0x08},
};

// Parses the words after the first; fills step or returns an error message.
using StepParser = std::string (*)(Cursor& in, Step& step);

constexpr char kTabExpected[] = "expected \"tab N\" with N a positive routing id";
// The cap is on last - first, so "tabs 1 to 10000" (a difference of 9999) is accepted and "tabs 1
// to 10001" is not.
constexpr std::int64_t kMostTabsInARange = 10000;
constexpr char kDurationExpected[] = "expected a duration such as \"500 ms\" or \"10 s\"";

// Called last by most parsers, so stray trailing words are reported rather than silently ignored.
std::string NeedEnd(Cursor& in) {
  return in.AtEnd() ? std::string() : "unexpected words at the end: " + in.Rest();
}

std::string ParseTabStep(Cursor& in, Step& step, StepKind kind) {
  const std::optional<int> tab = in.Tab();
  if (!tab) return kTabExpected;
  step.kind = kind;
  step.tab = *tab;
  return NeedEnd(in);
}

std::string ParseTitle(Cursor& in, Step& step) {
  step.kind = StepKind::kTitle;
  step.argument = in.Rest();
  // Rest joins tokens with single spaces, so spacing and quote marks are lost: title  A  "b c"
  // gives "A b c".
  return step.argument.empty() ? "the title is missing" : "";
}

std::string ParseNote(Cursor& in, Step& step) {
  step.kind = StepKind::kNote;
  step.argument = in.Rest();
  return step.argument.empty() ? "the note is missing" : "";
}

std::string ParseTimeout(Cursor& in, Step& step) {
  step.kind = StepKind::kTimeout;
  step.duration_ms = in.Duration();
  if (!step.duration_ms) return kDurationExpected;
  return NeedEnd(in);
}

std::string ParseStart(Cursor& in, Step& step) {
  // The "to remove cache since T" clause must come before "with", because "with" takes every
  // remaining token.
  if (!in.Word("host")) return "expected \"start host\"";
  step.kind = StepKind::kStartHost;
  if (in.Word("to")) {
    if (!in.Word("remove") || !in.Word("cache") || !in.Word("since")) {
      return "expected \"start host to remove cache since T\"";
    }
    const std::optional<std::int64_t> since = in.Integer();
    if (!since) return "the begin time (seconds since 1970) is missing";
    step.flag = true;
    step.number = *since;
  }
  if (in.Word("with")) {
    // Arguments go to the host's command line: one that holds spaces is quoted again there.
    while (!in.AtEnd()) {
      const std::string argument = *in.Any();
      if (!step.argument.empty()) step.argument.push_back(' ');
      // An argument that contains a space is wrapped in quotes again. The tokens --a and "x y"
      // become: --a "x y".
      step.argument += argument.find(' ') == std::string::npos ? argument : '"' + argument + '"';
    }
    if (step.argument.empty()) return "expected the host's extra arguments after \"with\"";
  }
  return NeedEnd(in);
}

std::string ParseClose(Cursor& in, Step& step) {
  if (in.Word("pipe")) {
    step.kind = StepKind::kClosePipe;
    return NeedEnd(in);
  }
  // Any word other than "pipe" is read as "tab N".
  return ParseTabStep(in, step, StepKind::kCloseTab);
}

std::string ParseWait(Cursor& in, Step& step) {
  step.kind = StepKind::kWait;
  step.duration_ms = in.Duration();
  if (!step.duration_ms) return kDurationExpected;
  return NeedEnd(in);
}

std::string ParseCreate(Cursor& in, Step& step) {
  return ParseTabStep(in, step, StepKind::kCreateTab);
}
std::string ParseAttach(Cursor& in, Step& step) {
  return ParseTabStep(in, step, StepKind::kAttachTab);
}
std::string ParseReload(Cursor& in, Step& step) {
  return ParseTabStep(in, step, StepKind::kReload);
}
std::string ParseFocus(Cursor& in, Step& step) {
  if (in.Word("browser")) {
    step.kind = StepKind::kFocusBrowser;
    return NeedEnd(in);
  }
  // Focus and unfocus share a kind: flag is true for focus and false for unfocus.
  step.flag = true;
  return ParseTabStep(in, step, StepKind::kFocus);
}
std::string ParseUnfocus(Cursor& in, Step& step) {
  step.flag = false;
  return ParseTabStep(in, step, StepKind::kFocus);
}

std::string ParseNavigate(Cursor& in, Step& step) {
  const std::optional<int> tab = in.Tab();
  if (!tab) return kTabExpected;
  if (!in.Word("to")) return "expected \"to URL\"";
  const std::optional<std::string> url = in.Any();
  if (!url) return "the URL is missing";
  step.kind = StepKind::kNavigate;
  step.tab = *tab;
  step.argument = *url;
  return NeedEnd(in);
}

// "go back in tab N [by K]", "go forward in tab N [by K]".
std::string ParseGo(Cursor& in, Step& step) {
  const bool back = in.Word("back");
  if (!back && !in.Word("forward")) return "expected \"go back\" or \"go forward\"";
  if (!in.Word("in")) return "expected \"in tab N\"";
  const std::optional<int> tab = in.Tab();
  if (!tab) return kTabExpected;
  std::int64_t entries = 1;
  if (in.Word("by")) {
    const std::optional<std::int64_t> by = in.Integer();
    if (!by || *by <= 0 || *by > 0xFFFF) return "expected \"by K\" with K a positive count";
    entries = *by;
  }
  step.kind = StepKind::kTravel;
  step.tab = *tab;
  // The count is signed by direction, so "go back in tab 2 by 3" stores -3.
  step.number = back ? -entries : entries;
  return NeedEnd(in);
}

std::string ParseStop(Cursor& in, Step& step) {
  if (in.Word("finding")) {
    if (!in.Word("in")) return "expected \"stop finding in tab N\"";
    return ParseTabStep(in, step, StepKind::kStopFind);
  }
  return ParseTabStep(in, step, StepKind::kStop);
}

std::string ParseFind(Cursor& in, Step& step) {
  const std::optional<std::string> text = in.Any();
  if (!text) return "the text to find is missing";
  if (!in.Word("in")) return "expected \"in tab N\" after the text";
  const std::optional<int> tab = in.Tab();
  if (!tab) return kTabExpected;
  step.kind = StepKind::kFind;
  step.argument = *text;
  step.tab = *tab;
  // An optional trailing "backward" sets flag; without it the search goes forward.
  step.flag = in.Word("backward");
  return NeedEnd(in);
}

// This neither sets the kind nor calls NeedEnd, so each caller finishes the line itself.
std::string ParseLevel(Cursor& in, Step& step) {
  if (!in.Word("level")) return "expected \"level L\"";
  const std::optional<std::int64_t> level = in.Integer();
  if (!level) return "the zoom level is missing";
  step.number = *level;
  return "";
}

std::string ParseZoom(Cursor& in, Step& step) {
  if (in.Word("views")) {
    if (!in.Word("of")) return "expected \"zoom views of URL to level L\"";
    const std::optional<std::string> url = in.Any();
    if (!url || !in.Word("to")) return "expected \"zoom views of URL to level L\"";
    step.kind = StepKind::kZoomHostViews;
    step.argument = *url;
    if (std::string error = ParseLevel(in, step); !error.empty()) return error;
    return NeedEnd(in);
  }
  const std::optional<int> tab = in.Tab();
  if (!tab) return kTabExpected;
  step.kind = StepKind::kZoom;
  step.tab = *tab;
  // The zoom command of ViewMsg_Zoom: a step of +1 or -1, 0 to reset, 10000 + L for level L.
  if (in.Word("in")) {
    step.number = 1;
  } else if (in.Word("out")) {
    step.number = -1;
  } else if (in.Word("reset")) {
    step.number = 0;
  } else if (in.Word("to")) {
    if (std::string error = ParseLevel(in, step); !error.empty()) return error;
    // "zoom tab 1 to level 2" stores 10002, while in, out and reset store 1, -1 and 0.
    step.number += 10000;
  } else {
    return "expected \"in\", \"out\", \"reset\" or \"to level L\"";
  }
  return NeedEnd(in);
}

std::string ParseResize(Cursor& in, Step& step) {
  const std::optional<int> tab = in.Tab();
  if (!tab) return kTabExpected;
  if (!in.Word("to")) return "expected \"to WIDTHxHEIGHT\"";
  const std::optional<std::string> size = in.Any();
  // The size is split at its first 'x', so "800x600" gives 800 and 600. A missing token counts as
  // having no 'x'.
  const std::size_t x = size ? size->find('x') : std::string::npos;
  if (x == std::string::npos) return "expected \"to WIDTHxHEIGHT\"";
  const std::optional<std::int64_t> width = ParseInteger(std::string_view(*size).substr(0, x));
  const std::optional<std::int64_t> height = ParseInteger(std::string_view(*size).substr(x + 1));
  if (!width || !height || *width < 0 || *height < 0 || *width > 10000 || *height > 10000) {
    return "expected \"to WIDTHxHEIGHT\" with sizes from 0 to 10000";
  }
  step.kind = StepKind::kResize;
  step.tab = *tab;
  step.width = static_cast<int>(*width);
  step.height = static_cast<int>(*height);
  return NeedEnd(in);
}

std::string ParseSet(Cursor& in, Step& step) {
  if (in.Word("encoding")) {
    if (!in.Word("of")) return "expected \"set encoding of tab N to NAME\"";
    const std::optional<int> tab = in.Tab();
    if (!tab) return kTabExpected;
    if (!in.Word("to")) return "expected \"to NAME\"";
    const std::optional<std::string> name = in.Any();
    if (!name) return "the encoding name is missing";
    step.kind = StepKind::kSetEncoding;
    step.tab = *tab;
    step.argument = *name;
    return NeedEnd(in);
  }
  // The three words are consumed one by one. A partial match such as "set next" falls through to
  // the general error.
  if (in.Word("next") && in.Word("page") && in.Word("id")) {
    const std::optional<std::int64_t> id = in.Integer();
    if (!id) return "the page id is missing";
    step.kind = StepKind::kSetNextPageId;
    step.number = *id;
    return NeedEnd(in);
  }
  return "expected \"set encoding of tab N to NAME\" or \"set next page id P\"";
}

std::string ParseCapture(Cursor& in, Step& step) {
  if (!in.Word("thumbnail") || !in.Word("of")) return "expected \"capture thumbnail of tab N\"";
  return ParseTabStep(in, step, StepKind::kCaptureThumbnail);
}

std::string ParseFetch(Cursor& in, Step& step) {
  if (!in.Word("favicon")) return "expected \"fetch favicon URL for tab N\"";
  const std::optional<std::string> url = in.Any();
  if (!url || !in.Word("for")) return "expected \"fetch favicon URL for tab N\"";
  const std::optional<int> tab = in.Tab();
  if (!tab) return kTabExpected;
  step.kind = StepKind::kFetchFavicon;
  step.argument = *url;
  step.tab = *tab;
  // The icon size defaults to 16 when there is no "size" clause.
  step.number = 16;
  if (in.Word("size")) {
    const std::optional<std::int64_t> size = in.Integer();
    if (!size) return "the icon size is missing";
    step.number = *size;
  }
  return NeedEnd(in);
}

std::string ParseDiscard(Cursor& in, Step& step) {
  if (!in.Word("cache")) return "expected \"discard cache on|off\"";
  step.kind = StepKind::kDiscardCache;
  if (in.Word("on")) {
    step.flag = true;
  } else if (in.Word("off")) {
    step.flag = false;
  } else {
    return "expected \"on\" or \"off\"";
  }
  return NeedEnd(in);
}

// Sets target and, for a tab, the tab id. The step's kind is left to the caller.
std::string ParseTarget(Cursor& in, Step& step) {
  if (!in.Word("to")) return "expected \"to tab N\", \"to control\" or \"to none\"";
  if (in.Word("control")) {
    step.target = Target::kControl;
  } else if (in.Word("none")) {
    step.target = Target::kNone;
  } else if (const std::optional<int> tab = in.Tab()) {
    step.target = Target::kTab;
    step.tab = *tab;
  } else {
    return "expected \"to tab N\", \"to control\" or \"to none\"";
  }
  return "";
}

std::string ParseSend(Cursor& in, Step& step) {
  if (in.Word("message")) {
    const std::optional<std::int64_t> type = in.Integer();
    // The type must fit in 32 bits unsigned.
    if (!type || *type < 0 || *type > 0xFFFFFFFF) return "expected a message type such as 0x10002";
    step.kind = StepKind::kSendMessage;
    step.number = *type;
    if (std::string error = ParseTarget(in, step); !error.empty()) return error;
    // "payload" takes every remaining token, joined by spaces, so nothing can follow it.
    if (in.Word("payload")) step.second_argument = in.Rest();
    return NeedEnd(in);
  }
  const std::optional<std::string> name = in.Any();
  if (!name) return "expected \"send NAME to ...\" or \"send message ...\"";
  step.kind = StepKind::kSendNamed;
  step.name = *name;
  if (std::string error = ParseTarget(in, step); !error.empty()) return error;
  if (in.Word("with")) {
    while (!in.AtEnd() && !in.PeekWord("cut")) step.values.push_back(*in.Any());
  }
  if (in.Word("cut")) {
    // "cut" must be followed by "after FIELD"; otherwise field stays empty and an error is
    // returned.
    const std::optional<std::string> field = in.Word("after") ? in.Any() : std::nullopt;
    if (!field) return "expected \"cut after FIELD\"";
    step.cut_after = *field;
  }
  return NeedEnd(in);
}

std::string ParseCookie(Cursor& in, Step& step) {
  // The URL and the cookie line are one token each, so a Set-Cookie line with spaces must be
  // quoted.
  const std::optional<std::string> url = in.Any();
  const std::optional<std::string> line = in.Any();
  if (!url || !line) return "expected \"cookie URL LINE\"";
  step.kind = StepKind::kCookie;
  step.argument = *url;
  step.second_argument = *line;
  return NeedEnd(in);
}

std::string ParseVisit(Cursor& in, Step& step) {
  const std::optional<std::string> url = in.Any();
  if (!url) return "the URL is missing";
  step.kind = StepKind::kVisit;
  step.argument = *url;
  return NeedEnd(in);
}

std::string ParseRefuse(Cursor& in, Step& step) {
  if (!in.Word("new") || !in.Word("windows")) return "expected \"refuse new windows\"";
  // Refuse and accept share a kind; flag is true to refuse new windows.
  step.kind = StepKind::kRefuseWindows;
  step.flag = true;
  return NeedEnd(in);
}

std::string ParseAccept(Cursor& in, Step& step) {
  if (!in.Word("new") || !in.Word("windows")) return "expected \"accept new windows\"";
  step.kind = StepKind::kRefuseWindows;
  step.flag = false;
  return NeedEnd(in);
}

std::string ParseAnswer(Cursor& in, Step& step) {
  if (in.Word("cookies")) {
    step.kind = StepKind::kAnswerCookies;
    // The index in this array becomes step.number. "jar" (0) needs "from jar", so the loop only
    // tries empty 1, error 2, huge 3 and never 4.
    const char* const kinds[] = {"jar", "empty", "error", "huge", "never"};
    if (in.Word("from") && in.Word("jar")) {
      step.number = 0;
      return NeedEnd(in);
    }
    for (std::int64_t i = 1; i < 5; ++i) {
      if (in.Word(kinds[i])) {
        step.number = i;
        return NeedEnd(in);
      }
    }
    return "expected \"answer cookies from jar|empty|error|huge|never\"";
  }
  if (in.Word("state")) {
    step.kind = StepKind::kAnswerState;
    if (in.Word("from") && in.Word("tabs")) {
      // The state answers are numbered in the same way: from tabs 0, error 1, never 2.
      step.number = 0;
    } else if (in.Word("error")) {
      step.number = 1;
    } else if (in.Word("never")) {
      step.number = 2;
    } else {
      return "expected \"answer state from tabs|error|never\"";
    }
    return NeedEnd(in);
  }
  // Anything after "answer" other than "cookies" or "state" must be "engine E".
  if (!in.Word("engine")) return "expected \"answer engine E\"";
  const std::optional<std::int64_t> engine = in.Integer();
  if (!engine) return "the engine number is missing";
  step.kind = StepKind::kAnswerEngine;
  step.number = *engine;
  return NeedEnd(in);
}

// "on tab N" or "on tabs N to M" (N <= M).
std::string ParseOnTab(Cursor& in, Step& step) {
  // With no "on", there is no tab filter and no error. A single tab sets only on_tab and leaves
  // last_tab untouched.
  if (!in.Word("on")) return "";
  if (in.Word("tabs")) {
    const std::optional<std::int64_t> first = in.Integer();
    const bool to = first && in.Word("to");
    const std::optional<std::int64_t> last = to ? in.Integer() : std::nullopt;
    // last can hold a value only when first does, so *first is dereferenced only after !last has
    // been checked.
    if (!last || *first <= 0 || *last < *first || *last >= 0x7FFFFFFF) {
      return "expected \"tabs N to M\" with 0 < N <= M";
    }
    if (*last - *first >= kMostTabsInARange) {
      return "a range of at most " + std::to_string(kMostTabsInARange) + " tabs";
    }
    step.on_tab = static_cast<int>(*first);
    step.last_tab = static_cast<int>(*last);
    return "";
  }
  const std::optional<int> tab = in.Tab();
  if (!tab) return kTabExpected;
  step.on_tab = *tab;
  return "";
}

std::string ParseCondition(const std::string& token, Step& step) {
  FieldCondition condition;
  // "~=" is looked for first, so "a~=b" is a containment test on field a, not field "a~" equal to
  // "b". The value may be empty, as in "x=".
  std::size_t eq = token.find("~=");
  if (eq != std::string::npos) {
    condition.contains = true;
    condition.field = token.substr(0, eq);
    condition.value = token.substr(eq + 2);
  } else {
    eq = token.find('=');
    if (eq == std::string::npos) return "expected FIELD=VALUE or FIELD~=PART, not " + token;
    condition.field = token.substr(0, eq);
    condition.value = token.substr(eq + 1);
  }
  if (condition.field.empty()) return "a field name is missing in " + token;
  step.conditions.push_back(std::move(condition));
  return "";
}

// Declared ahead because ParseExpect, defined before them, calls these parsers.
std::string ParseMessageExpectation(Cursor& in, Step& step, StepKind kind);

std::string ParseWindowExpectation(Cursor& in, Step& step, bool none);
std::string ParseControlExpectation(Cursor& in, Step& step, bool none);

std::string ParseConditions(Cursor& in, Step& step);

std::string ParseExpect(Cursor& in, Step& step) {
  // The window and control forms are tried first. Any other word ends up as a message name, so a
  // message named "nothing" or "host" must be quoted.
  if (in.Word("window")) return ParseWindowExpectation(in, step, false);
  if (in.Word("control")) return ParseControlExpectation(in, step, false);
  if (in.PeekWord("no")) {
    in.Word("no");
    if (in.Word("window")) return ParseWindowExpectation(in, step, true);
    if (in.Word("control")) return ParseControlExpectation(in, step, true);
    const std::optional<std::string> name = in.Any();
    if (!name) return "the message name is missing";
    step.kind = StepKind::kExpectNo;
    step.name = *name;
    if (std::string error = ParseOnTab(in, step); !error.empty()) return error;
    if (std::string error = ParseConditions(in, step); !error.empty()) return error;
    // A negative expectation always needs "for D", the time to watch.
    if (!in.Word("for")) return "expected \"for D\"";
    step.duration_ms = in.Duration();
    if (!step.duration_ms) return kDurationExpected;
    return NeedEnd(in);
  }
  if (in.Word("nothing")) {
    if (!in.Word("for")) return "expected \"expect nothing for D\"";
    step.kind = StepKind::kExpectNothing;
    step.duration_ms = in.Duration();
    if (!step.duration_ms) return kDurationExpected;
    return NeedEnd(in);
  }
  if (in.Word("cookies")) {
    if (!in.Word("for")) return "expected \"expect cookies for URL are TEXT\"";
    const std::optional<std::string> url = in.Any();
    if (!url || !in.Word("are")) return "expected \"expect cookies for URL are TEXT\"";
    const std::optional<std::string> value = in.Any();
    // An empty quoted token, "", gives an empty value, which means no cookies are expected.
    if (!value) return "the expected cookies are missing (\"\" for none)";
    step.kind = StepKind::kExpectCookies;
    step.argument = *url;
    step.second_argument = *value;
    if (in.Word("as")) {
      if (!in.Word("script")) return "expected \"as script\"";
      // flag marks that the cookies are to be read as script reads them.
      step.flag = true;
    }
    return NeedEnd(in);
  }
  if (in.PeekWord("host")) {
    in.Word("host");
    if (in.Word("running")) {
      step.kind = StepKind::kExpectHostRunning;
      return NeedEnd(in);
    }
    if (!in.Word("exit")) return "expected \"expect host exit\" or \"expect host running\"";
    step.kind = StepKind::kExpectHostExit;
    if (in.Word("code")) {
      const std::optional<std::int64_t> code = in.Integer();
      if (!code) return "the exit code is missing";
      step.number = *code;
      // has_number separates "exit code 0" from an exit with no code given.
      step.has_number = true;
    }
    if (in.Word("within")) {
      step.duration_ms = in.Duration();
      if (!step.duration_ms) return kDurationExpected;
    }
    return NeedEnd(in);
  }
  if (in.Word("empty")) {
    if (!in.Word("debug") || !in.Word("log")) return "expected \"expect empty debug log\"";
    step.kind = StepKind::kExpectEmptyDebugLog;
    return NeedEnd(in);
  }
  return ParseMessageExpectation(in, step, StepKind::kExpect);
}

std::string ParseLook(Cursor& in, Step& step) {
  if (!in.Word("for")) return "expected \"look for NAME\"";
  return ParseMessageExpectation(in, step, StepKind::kLookFor);
}

std::string ParseMessageExpectation(Cursor& in, Step& step, StepKind kind) {
  const std::optional<std::string> name = in.Any();
  if (!name) return "the message name is missing";
  step.kind = kind;
  step.name = *name;
  if (std::string error = ParseOnTab(in, step); !error.empty()) return error;
  if (in.Word("with")) {
    // Only "within" ends the conditions here, because a positive expectation has no "for" clause.
    while (!in.AtEnd() && !in.PeekWord("within")) {
      if (std::string error = ParseCondition(*in.Any(), step); !error.empty()) return error;
    }
    if (step.conditions.empty()) return "expected FIELD=VALUE after \"with\"";
  }
  if (in.Word("within")) {
    step.duration_ms = in.Duration();
    if (!step.duration_ms) return kDurationExpected;
  }
  return NeedEnd(in);
}

// "with FIELD=VALUE ..." up to "within" or "for".
std::string ParseConditions(Cursor& in, Step& step) {
  // Without "with" there are no conditions and no error. Stopping at "for" as well lets the
  // negative forms follow with "for D".
  if (!in.Word("with")) return "";
  while (!in.AtEnd() && !in.PeekWord("within") && !in.PeekWord("for")) {
    if (std::string error = ParseCondition(*in.Any(), step); !error.empty()) return error;
  }
  return step.conditions.empty() ? "expected FIELD=VALUE after \"with\"" : "";
}

std::string ParseWindowExpectation(Cursor& in, Step& step, bool none) {
  const bool message = in.Word("message");
  if (message) {
    const std::optional<std::int64_t> number = in.Integer();
    if (!number || *number < 0 || *number > 0xFFFF) return "expected a window message number";
    step.number = *number;
  }
  if (!in.Word("in")) return "expected \"in tab N\"";
  const std::optional<int> tab = in.Tab();
  if (!tab) return kTabExpected;
  // The four kinds come from two choices: whether "message M" was given, and whether the
  // expectation is negative.
  step.kind = message ? (none ? StepKind::kExpectNoWindowMessage : StepKind::kExpectWindowMessage)
                      : (none ? StepKind::kExpectNoWindow : StepKind::kExpectWindow);
  step.tab = *tab;
  // "expect no window in tab N" takes no conditions; the other three forms may take them.
  if (!none || message) {
    if (std::string error = ParseConditions(in, step); !error.empty()) return error;
  }
  if (message && none) {
    if (!in.Word("for")) return "expected \"for D\"";
    step.duration_ms = in.Duration();
    if (!step.duration_ms) return kDurationExpected;
    return NeedEnd(in);
  }
  if (in.Word("within")) {
    step.duration_ms = in.Duration();
    if (!step.duration_ms) return kDurationExpected;
  }
  return NeedEnd(in);
}

std::string ParseControlExpectation(Cursor& in, Step& step, bool none) {
  const std::optional<std::string> kind = in.Any();
  // The first word names the kind of log entry and must be one of four words; it is kept in
  // argument, with the entry's name in name.
  if (!kind || (*kind != "call" && *kind != "site" && *kind != "event" && *kind != "note")) {
    return "expected the kind of log entry: call, site, event or note";
  }
  const std::optional<std::string> name = in.Any();
  if (!name) return "the log entry's name is missing";
  step.kind = none ? StepKind::kExpectNoControl : StepKind::kExpectControl;
  step.argument = *kind;
  step.name = *name;
  if (std::string error = ParseConditions(in, step); !error.empty()) return error;
  // The negative form needs "for D"; the positive form takes an optional "within D".
  if (none) {
    if (!in.Word("for")) return "expected \"for D\"";
    step.duration_ms = in.Duration();
    if (!step.duration_ms) return kDurationExpected;
  } else if (in.Word("within")) {
    step.duration_ms = in.Duration();
    if (!step.duration_ms) return kDurationExpected;
  }
  return NeedEnd(in);
}

std::string ParsePress(Cursor& in, Step& step) {
  const std::optional<std::string> key = in.Any();
  if (!key) return "the key is missing";
  const std::optional<KeyPress> press = ParseKey(*key);
  if (!press) return "unknown key " + *key;
  if (!in.Word("in")) return "expected \"in tab N\"";
  const std::optional<int> tab = in.Tab();
  if (!tab) return kTabExpected;
  step.kind = StepKind::kPressKey;
  step.tab = *tab;
  // argument keeps the key as written for reports, while key, ctrl, shift and alt hold the decoded
  // press.
  step.argument = *key;
  step.key = press->key;
  step.ctrl = press->ctrl;
  step.shift = press->shift;
  step.alt = press->alt;
  return NeedEnd(in);
}

std::string ParseClick(Cursor& in, Step& step) {
  const std::optional<std::string> button = in.Any();
  if (!button) return "the button is missing";
  // The modifiers read as those of a key press.
  const std::size_t plus = button->rfind('+');
  const std::string name = plus == std::string::npos ? *button : button->substr(plus + 1);
  const std::optional<KeyPress> modifiers =
      ParseKey(plus == std::string::npos ? std::string("A") : button->substr(0, plus + 1) + "A");
  static constexpr std::string_view kButtons[] = {"left", "middle", "right"};
  const auto found = std::find(std::begin(kButtons), std::end(kButtons), name);
  if (!modifiers || found == std::end(kButtons)) return "unknown button " + *button;
  if (!in.Word("at")) return "expected \"at X Y\"";
  const std::optional<std::int64_t> x = in.Integer();
  const std::optional<std::int64_t> y = in.Integer();
  // Both coordinates must lie between 0 and 0x7FFF.
  if (!x || !y || *x < 0 || *y < 0 || *x > 0x7FFF || *y > 0x7FFF) return "expected \"at X Y\"";
  if (!in.Word("in")) return "expected \"in tab N\"";
  const std::optional<int> tab = in.Tab();
  if (!tab) return kTabExpected;
  step.kind = StepKind::kClick;
  step.tab = *tab;
  step.argument = *button;
  // key holds the button's index: left 0, middle 1, right 2.
  step.key = static_cast<unsigned>(found - std::begin(kButtons));
  step.x = static_cast<int>(*x);
  step.y = static_cast<int>(*y);
  step.ctrl = modifiers->ctrl;
  step.shift = modifiers->shift;
  step.alt = modifiers->alt;
  return NeedEnd(in);
}

std::string ParseControlDoes(Cursor& in, Step& step) {
  if (!in.Word("of")) return "expected \"control of tab N does WORDS\"";
  const std::optional<int> tab = in.Tab();
  if (!tab) return kTabExpected;
  step.kind = StepKind::kControlDoes;
  step.tab = *tab;
  if (in.Word("answers")) {
    // The answer form is "answers [containing] TEXT to WORDS". flag marks it, and answer_contains
    // records "containing".
    step.answer_contains = in.Word("containing");
    const std::optional<std::string> answer = in.Any();
    if (!answer || !in.Word("to")) return "expected \"answers TEXT to WORDS\"";
    step.flag = true;
    step.second_argument = *answer;
  } else if (!in.Word("does")) {
    return "expected \"does WORDS\" or \"answers TEXT to WORDS\"";
  }
  while (!in.AtEnd()) step.values.push_back(*in.Any());
  return step.values.empty() ? "the request is missing" : "";
}

std::string ParsePost(Cursor& in, Step& step) {
  const std::optional<std::int64_t> message = in.Integer();
  if (!message || *message < 0 || *message > 0xFFFF) return "expected a window message number";
  if (!in.Word("to")) return "expected \"to main window\" or \"to window of tab N\"";
  step.kind = StepKind::kPostWindow;
  step.number = *message;
  if (in.Word("main")) {
    if (!in.Word("window")) return "expected \"to main window\"";
    step.flag = true;
  } else if (in.Word("window") && in.Word("of")) {
    const std::optional<int> tab = in.Tab();
    if (!tab) return kTabExpected;
    step.tab = *tab;
  } else {
    return "expected \"to main window\" or \"to window of tab N\"";
  }
  // Both parameters default to "0" and are kept as text. "wparam" must come before "lparam" when
  // both are given.
  step.values = {"0", "0"};
  if (in.Word("wparam")) {
    const std::optional<std::string> value = in.Any();
    if (!value) return "the wparam is missing";
    step.values[0] = *value;
  }
  if (in.Word("lparam")) {
    const std::optional<std::string> value = in.Any();
    if (!value) return "the lparam is missing";
    step.values[1] = *value;
  }
  return NeedEnd(in);
}

std::string ParseMeasure(Cursor& in, Step& step) {
  if (!in.Word("host")) return "expected \"measure host\"";
  step.kind = StepKind::kMeasureHost;
  if (in.Word("as")) {
    const std::optional<std::string> label = in.Any();
    if (!label) return "the label is missing";
    step.argument = *label;
  }
  return NeedEnd(in);
}

std::string ParseScreenshot(Cursor& in, Step& step) {
  step.kind = StepKind::kScreenshot;
  // The screenshot's name is optional; with none, argument stays empty.
  if (!in.AtEnd()) step.argument = *in.Any();
  return NeedEnd(in);
}

struct Verb {
  std::string_view word;
  StepParser parse;
};

// The first unquoted word of a line is looked up here by exact match.
constexpr Verb kVerbs[] = {
    {"title", ParseTitle},
    {"note", ParseNote},
    {"timeout", ParseTimeout},
    {"start", ParseStart},
    {"close", ParseClose},
    {"wait", ParseWait},
    {"create", ParseCreate},
    {"attach", ParseAttach},
    {"navigate", ParseNavigate},
    {"go", ParseGo},
    {"reload", ParseReload},
    {"stop", ParseStop},
    {"find", ParseFind},
    {"zoom", ParseZoom},
    {"resize", ParseResize},
    {"focus", ParseFocus},
    {"unfocus", ParseUnfocus},
    {"set", ParseSet},
    {"capture", ParseCapture},
    {"fetch", ParseFetch},
    {"discard", ParseDiscard},
    {"send", ParseSend},
    {"cookie", ParseCookie},
    {"visit", ParseVisit},
    {"refuse", ParseRefuse},
    {"accept", ParseAccept},
    {"answer", ParseAnswer},
    {"expect", ParseExpect},
    {"screenshot", ParseScreenshot},
    {"look", ParseLook},
    {"press", ParsePress},
    {"click", ParseClick},  // mouse input, as press is key input
    {"control", ParseControlDoes},
    {"post", ParsePost},
    {"measure", ParseMeasure},
};

std::string_view TrimLine(std::string_view line) {
  while (!line.empty() && IsSpace(line.front())) line.remove_prefix(1);
  while (!line.empty() && IsSpace(line.back())) line.remove_suffix(1);
  return line;
}

}  // namespace

std::optional<KeyPress> ParseKey(std::string_view text) {
  KeyPress press;
  while (true) {
    const std::size_t plus = text.find('+');
    // Modifier words before each '+' are lower case; an unknown modifier fails the whole key.
    if (plus == std::string_view::npos || plus + 1 == text.size()) break;
    const std::string_view modifier = text.substr(0, plus);
    if (modifier == "ctrl") {
      press.ctrl = true;
    } else if (modifier == "shift") {
      press.shift = true;
    } else if (modifier == "alt") {
      press.alt = true;
    } else {
      return std::nullopt;
    }
    text.remove_prefix(plus + 1);
  }
  // A single upper-case letter or a digit stands for its own character code, so "A" gives 0x41.
  // Lower-case letters are not accepted.
  if (text.size() == 1 &&
      ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= '0' && text[0] <= '9'))) {
    press.key = static_cast<unsigned char>(text[0]);
    return press;
  }
  if (text.size() >= 2 && text.size() <= 3 && text[0] == 'F') {
    const std::optional<std::int64_t> n = ParseInteger(text.substr(1));
    if (!n || *n < 1 || *n > 24) return std::nullopt;
    // F5 gives 0x6F + 5 = 0x74.
    press.key = static_cast<unsigned>(0x6F + *n);  // VK_F1 is 0x70
    return press;
  }
  for (const NamedKey& named : kNamedKeys) {
    if (named.name == text) {
      press.key = named.key;
      return press;
    }
  }
  // A raw code in hex is accepted from 0x01 to 0xFE.
  if (text.starts_with("0x")) {
    const std::optional<std::int64_t> code = ParseInteger(text);
    if (!code || *code <= 0 || *code > 0xFE) return std::nullopt;
    press.key = static_cast<unsigned>(*code);
    return press;
  }
  return std::nullopt;
}

std::optional<int> ParseDuration(std::string_view number, std::string_view unit) {
  if (number.empty()) return std::nullopt;
  double value = 0;
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  // !(value >= 0) rejects NaN as well as negative values.
  if (ec != std::errc() || end != number.data() + number.size() || !(value >= 0)) {
    return std::nullopt;
  }
  double ms;
  if (unit == "ms") {
    ms = value;
  } else if (unit == "s") {
    ms = value * 1000;
  } else {
    return std::nullopt;
  }
  if (ms > 3600000) return std::nullopt;  // an hour is more than any session needs
  // Rounded to the nearest millisecond: "2.5" "s" gives 2500, and "0.4" "ms" gives 0.
  return static_cast<int>(std::lround(ms));
}

std::optional<std::string> Substitute(std::string_view text, const Variables& variables,
                                      std::string* unknown) {
  const auto is_name_char = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  };
  std::string out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char c = text[pos];
    if (c != '$') {
      out.push_back(c);
      ++pos;
      continue;
    }
    if (pos + 1 < text.size() && text[pos + 1] == '$') {
      out.push_back('$');
      pos += 2;
      continue;
    }
    std::string_view name;
    if (pos + 1 < text.size() && text[pos + 1] == '{') {
      const std::size_t close = text.find('}', pos + 2);
      if (close == std::string_view::npos) {
        *unknown = std::string(text.substr(pos));
        return std::nullopt;
      }
      name = text.substr(pos + 2, close - pos - 2);
      pos = close + 1;
    } else {
      std::size_t end = pos + 1;
      while (end < text.size() && is_name_char(text[end])) ++end;
      name = text.substr(pos + 1, end - pos - 1);
      pos = end;
    }
    const auto it = variables.find(name);
    if (it == variables.end()) {
      *unknown = name.empty() ? std::string("$") : std::string(name);
      return std::nullopt;
    }
    out += it->second;
  }
  return out;
}

ParseResult ParseScenario(std::string_view text) {
  ParseResult result;
  int line_number = 0;
  while (!text.empty()) {
    const std::size_t newline = text.find('\n');
    const std::string_view line = TrimLine(text.substr(0, newline));
    // The remaining text is advanced before the line is processed. A trailing newline does not add
    // an extra empty line.
    text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
    // Blank and comment-only lines are counted too, so error line numbers match the file.
    ++line_number;
    std::string error;
    std::size_t code_end = 0;
    const std::optional<std::vector<Token>> tokens = Tokenize(line, &error, &code_end);
    if (!tokens) {
      result.error = ParseError{line_number, error};
      return result;
    }
    if (tokens->empty()) continue;
    Step step;
    step.line = line_number;
    // The stored text is the trimmed code before any comment, with the quotes as they were
    // written.
    step.text = std::string(TrimLine(line.substr(0, code_end)));
    const Token& first = tokens->front();
    const Verb* verb = nullptr;
    for (const Verb& candidate : kVerbs) {
      // The loop does not break. Each word appears once in kVerbs, so at most one entry matches.
      if (!first.quoted && first.text == candidate.word) verb = &candidate;
    }
    if (!verb) {
      result.error = ParseError{line_number, "unknown step \"" + first.text + "\""};
      return result;
    }
    // The verb is dropped so each parser's cursor starts at its first argument.
    const std::vector<Token> rest(tokens->begin() + 1, tokens->end());
    Cursor cursor(rest);
    error = verb->parse(cursor, step);
    if (!error.empty()) {
      result.error = ParseError{line_number, error};
      return result;
    }
    // A title step also sets the scenario's title, and a later title replaces an earlier one.
    if (step.kind == StepKind::kTitle) result.scenario.title = step.argument;
    result.scenario.steps.push_back(std::move(step));
  }
  return result;
}

}  // namespace browser_sim
