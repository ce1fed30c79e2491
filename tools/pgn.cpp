// The PGN reader and writer.
#include "tools/pgn.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "board/makemove.h"
#include "board/move.h"
#include "board/movegen.h"
#include "shell/game.h"

namespace {

// The longest line the writer makes (but for a comment or variation longer than that).
constexpr size_t PgnLineWidth = 79;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f'; }

// A line of the form [Name "value"], blanks allowed around its parts.
bool ReadTagLine(std::string_view line, PgnTag& tag) {
  size_t at = 0;
  const auto skipBlanks = [&] {
    while (at < line.size() && IsBlank(line[at])) at++;
  };
  skipBlanks();
  if (at >= line.size() || line[at] != '[') return false;
  at++;
  skipBlanks();
  const size_t nameStart = at;
  while (at < line.size() && (std::isalnum((unsigned char)line[at]) || line[at] == '_')) at++;
  if (at == nameStart) return false;
  tag.name.assign(line.substr(nameStart, at - nameStart));
  skipBlanks();
  if (at >= line.size() || line[at] != '"') return false;
  at++;
  tag.value.clear();
  for (;; at++) {
    if (at >= line.size()) return false;
    if (line[at] == '"') break;
    if (line[at] == '\\' && at + 1 < line.size() && (line[at + 1] == '"' || line[at + 1] == '\\')) at++;
    tag.value += line[at];
  }
  at++;
  skipBlanks();
  if (at >= line.size() || line[at] != ']') return false;
  at++;
  skipBlanks();
  return at == line.size();
}

// The NAG of a ! ? mark, or 0.
int MarkNag(std::string_view mark) {
  constexpr std::string_view Marks[] = {"!", "?", "!!", "??", "!?", "?!"};
  for (int i = 0; i < 6; i++)
    if (mark == Marks[i]) return i + 1;
  return 0;
}

// Whether a word has the shape of a SAN move (so that one that is not legal is called illegal,
// and anything else unreadable).
bool LooksLikeSan(std::string_view word) {
  while (!word.empty() && (word.back() == '+' || word.back() == '#')) word.remove_suffix(1);
  if (word == "O-O" || word == "O-O-O" || word == "0-0" || word == "0-0-0") return true;
  if (!word.empty() && std::strchr("NBRQK", word[0]) && word[0] != '\0') word.remove_prefix(1);
  if (word.size() >= 2 && std::strchr("NBRQ", word.back()) && word.back() != '\0') {
    word.remove_suffix(1);
    if (!word.empty() && word.back() == '=') word.remove_suffix(1);
  }
  if (word.size() < 2 || word.size() > 6) return false;
  if (word[word.size() - 2] < 'a' || word[word.size() - 2] > 'h' || word.back() < '1' || word.back() > '8')
    return false;
  for (const char c : word)
    if (!((c >= 'a' && c <= 'h') || (c >= '1' && c <= '8') || c == 'x' || c == '-')) return false;
  return true;
}

// One game text being read: the text (with \n line ends only), where the reading stands, and the
// line starts for the line numbers of messages.
struct PgnText {
  std::string text;
  std::vector<size_t> lineStarts;

  explicit PgnText(std::string_view raw) {
    // CR LF and a lone CR end a line as LF does; a byte order mark is not text.
    if (raw.size() >= 3 && raw.substr(0, 3) == "\xEF\xBB\xBF") raw.remove_prefix(3);
    text.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); i++) {
      if (raw[i] == '\r') {
        if (i + 1 < raw.size() && raw[i + 1] == '\n') continue;
        text += '\n';
      } else {
        text += raw[i];
      }
    }
    lineStarts.push_back(0);
    for (size_t i = 0; i < text.size(); i++)
      if (text[i] == '\n') lineStarts.push_back(i + 1);
  }

  int LineOf(size_t at) const {
    return int(std::upper_bound(lineStarts.begin(), lineStarts.end(), at) - lineStarts.begin());
  }
  bool AtLineStart(size_t at) const { return at == 0 || text[at - 1] == '\n'; }
  size_t LineEnd(size_t at) const {
    const size_t end = text.find('\n', at);
    return end == std::string::npos ? text.size() : end;
  }
  // Only blanks before it on its line.
  bool FirstOnLine(size_t at) const {
    for (size_t i = at; i > 0 && text[i - 1] != '\n'; i--)
      if (!IsBlank(text[i - 1])) return false;
    return true;
  }
  // The line starting at this place is a whole tag pair.
  bool TagLineAt(size_t at) const {
    PgnTag tag;
    return at < text.size() && ReadTagLine(std::string_view(text).substr(at, LineEnd(at) - at), tag);
  }
  // Past blanks and % escape lines.
  size_t SkipBlanks(size_t at) const {
    while (at < text.size()) {
      if (IsBlank(text[at])) at++;
      else if (text[at] == '%' && AtLineStart(at)) at = LineEnd(at);
      else break;
    }
    return at;
  }
  // From a place inside a comment or a variation: the line end after which a tag pair stands (the
  // comment or variation was left open), or npos.
  bool TagLineAfter(size_t newline) const { return text[newline] == '\n' && TagLineAt(newline + 1); }

  // The closing brace of the comment that opens at the place, or npos when it is left open; then
  // end is where the game text ends (a tag line or the end of the text).
  size_t CommentEnd(size_t open, size_t& end) const {
    for (size_t i = open + 1; i < text.size(); i++) {
      if (text[i] == '}') return i;
      if (TagLineAfter(i)) {
        end = i + 1;
        return std::string::npos;
      }
    }
    end = text.size();
    return std::string::npos;
  }
  // The parenthesis that closes the variation opening at the place, as CommentEnd.
  size_t VariationEnd(size_t open, size_t& end) const {
    int depth = 0;
    for (size_t i = open; i < text.size(); i++) {
      const char c = text[i];
      if (c == '(') {
        depth++;
      } else if (c == ')') {
        if (--depth == 0) return i;
      } else if (c == '{') {
        i = CommentEnd(i, end);
        if (i == std::string::npos) return i;
      } else if (c == ';' || (c == '%' && AtLineStart(i))) {
        i = LineEnd(i) - 1;
      } else if (TagLineAfter(i)) {
        end = i + 1;
        return std::string::npos;
      }
    }
    end = text.size();
    return std::string::npos;
  }
};

bool IsResult(std::string_view word) { return word == "1-0" || word == "0-1" || word == "1/2-1/2" || word == "*"; }

// The movetext of one game from the place: its items, its result, and what did not read. Returns
// where the game text ends.
size_t ReadMovetext(const PgnText& pgn, size_t at, PgnGame& game, Board& board, bool reading) {
  const std::string& text = pgn.text;
  size_t unreadStart = reading ? std::string::npos : at;
  size_t end = text.size();  // where the game's text ends (before its result)
  bool terminated = false;
  size_t numberAt = std::string::npos;  // the move number just read, if the last word was one
  size_t numberBefore = std::string::npos;
  // What does not read keeps the move number before it in what is left unread.
  const auto fail = [&](size_t where, std::string message) {
    if (!reading) return;
    reading = false;
    unreadStart = std::min(where, numberBefore);
    game.error = std::move(message);
    game.errorLine = pgn.LineOf(where);
  };

  for (;;) {
    at = pgn.SkipBlanks(at);
    if (at >= text.size()) break;
    const char c = text[at];
    numberBefore = numberAt;
    numberAt = std::string::npos;
    // the tag pairs of the next game
    if (c == '[' && pgn.FirstOnLine(at)) {
      end = at;
      break;
    }
    if (c == '{') {
      const size_t close = pgn.CommentEnd(at, end);
      if (close == std::string::npos) {
        fail(at, "a comment that is not closed");
        break;
      }
      if (reading) game.items.push_back({PgnComment, 0, 0, text.substr(at + 1, close - at - 1)});
      at = close + 1;
      continue;
    }
    if (c == ';') {
      const size_t lineEnd = pgn.LineEnd(at);
      if (reading) game.items.push_back({PgnLineComment, 0, 0, text.substr(at + 1, lineEnd - at - 1)});
      at = lineEnd;
      continue;
    }
    if (c == '(') {
      const size_t close = pgn.VariationEnd(at, end);
      if (close == std::string::npos) {
        fail(at, "a variation that is not closed");
        break;
      }
      if (reading) game.items.push_back({PgnVariation, 0, 0, text.substr(at, close + 1 - at)});
      at = close + 1;
      continue;
    }
    if (c == '$' || c == '!' || c == '?') {
      size_t wordEnd = at + 1;
      int nag = 0;
      if (c == '$') {
        while (wordEnd < text.size() && std::isdigit((unsigned char)text[wordEnd]) && wordEnd - at <= 4)
          nag = 10 * nag + (text[wordEnd++] - '0');
        if (wordEnd == at + 1 || nag > 255) nag = 0;
      } else {
        while (wordEnd < text.size() && (text[wordEnd] == '!' || text[wordEnd] == '?')) wordEnd++;
        nag = MarkNag(std::string_view(text).substr(at, wordEnd - at));
      }
      if (nag == 0) fail(at, "a NAG that does not read: " + text.substr(at, wordEnd - at));
      else if (reading) game.items.push_back({PgnNag, 0, nag, ""});
      at = wordEnd;
      continue;
    }
    // a word: a result, a move number, a move
    size_t wordEnd = at;
    // (a NUL is a byte of the word: it does not end it as a C string would)
    while (wordEnd < text.size() && !IsBlank(text[wordEnd]) &&
           std::string_view("{}();[]$!?").find(text[wordEnd]) == std::string_view::npos)
      wordEnd++;
    if (wordEnd == at) wordEnd++;  // a lone ) ] or }
    std::string_view word = std::string_view(text).substr(at, wordEnd - at);
    if (IsResult(word)) {
      game.result = std::string(word);
      terminated = true;
      end = at;
      at = wordEnd;
      break;
    }
    if (std::isdigit((unsigned char)word[0]) && word.substr(0, 3) != "0-0") {
      // a move number, with its dots, and perhaps the move right after them ("1.e4")
      size_t digits = 0;
      while (digits < word.size() && std::isdigit((unsigned char)word[digits])) digits++;
      size_t dots = digits;
      while (dots < word.size() && word[dots] == '.') dots++;
      if (dots == word.size()) {
        numberAt = at;
        at = wordEnd;
        continue;
      }
      if (dots == digits) {
        fail(at, "a move text that does not read: " + std::string(word));
        at = wordEnd;
        continue;
      }
      word.remove_prefix(dots);
    }
    if (reading) {
      // A control byte (a NUL) within a word makes it no move, whatever stands before it.
      const bool control = std::any_of(word.begin(), word.end(), [](char byte) { return (unsigned char)byte < 0x20 || byte == 0x7F; });
      const MoveCode move = control ? 0 : ParseSan(board, word);
      if (move == 0) {
        fail(at, (LooksLikeSan(word) ? "an illegal move: " : "a move text that does not read: ") +
                         std::string(word));
      } else {
        game.items.push_back({PgnMove, move, 0, ""});
        PlayGameMove(board, move);
      }
    }
    at = wordEnd;
  }

  if (!terminated) {
    const std::string* result = TagValue(game, "Result");
    game.result = result != nullptr && IsResult(*result) ? *result : "*";
  }
  if (unreadStart != std::string::npos) {
    size_t last = std::min(end, text.size());
    while (last > unreadStart && IsBlank(text[last - 1])) last--;
    game.unread = text.substr(unreadStart, last > unreadStart ? last - unreadStart : 0);
  }
  // A comment or variation left open ends the game where the next one begins.
  return std::max(at, end);
}

std::string Lowered(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = char(std::tolower((unsigned char)c));
  return lowered;
}

// Normal chess: the FEN with only the castling rights whose king and rook stand at home, as
// lichess and pgn-extract read a stale castling field; dropped gets the letters left out. A FEN
// whose other fields do not read comes back as it was, for the reader to say why.
std::string UsableCastling(const std::string& fen, std::string& dropped) {
  std::vector<std::string> words;
  for (size_t at = 0; (at = fen.find_first_not_of(' ', at)) != std::string::npos;) {
    const size_t end = std::min(fen.find(' ', at), fen.size());
    words.push_back(fen.substr(at, end - at));
    at = end;
  }
  if (words.size() < 3 || words[2] == "-") return fen;
  const auto joined = [&words] {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
    return text;
  };
  const std::string field = words[2];
  words[2] = "-";
  Board board;
  if (!ReadFen(board, joined().c_str())) return fen;
  std::string kept;
  for (const char letter : field) {
    const size_t right = std::string_view("KQkq").find(letter);
    if (right == std::string_view::npos) {
      kept += letter;
      continue;
    }
    const int colour = right < 2 ? White : Black;
    const int home = colour == White ? 56 : 0;
    const int rook = home + (right % 2 == 0 ? 7 : 0);
    const bool usable =
        board.mailbox[home + 4] == MakePiece(King, colour) && board.mailbox[rook] == MakePiece(Rook, colour);
    (usable ? kept : dropped) += letter;
  }
  words[2] = kept.empty() ? "-" : kept;
  return joined();
}

const char* CheckSign(const Board& after) {
  if (after.checkers == 0) return "";
  return HasLegalMove(after) ? "+" : "#";
}

// Lays tokens out in lines of at most PgnLineWidth characters.
struct PgnLines {
  std::string out;
  size_t column = 0;

  void Token(std::string_view token) {
    if (column > 0 && (column + 1 + token.size() > PgnLineWidth || LineOpensLikeATag())) {
      out += '\n';
      column = 0;
    } else if (column > 0) {
      out += ' ';
      column++;
    }
    out += token;
    const size_t newline = token.rfind('\n');
    column = newline == std::string_view::npos ? column + token.size() : token.size() - newline - 1;
  }
  // The line being written began inside a comment or variation of several lines with a "[": what
  // went after it on that line could make it read as a tag pair, which starts the next game.
  bool LineOpensLikeATag() const {
    size_t at = out.rfind('\n');
    at = at == std::string::npos ? 0 : at + 1;
    while (at < out.size() && IsBlank(out[at])) at++;
    return at < out.size() && out[at] == '[';
  }
  // A comment in braces, which cannot hold a closing brace: a text with one is written as a comment
  // up to each closing brace, which then closes it, and a comment for the rest.
  void Comment(std::string_view text) {
    for (;;) {
      const size_t brace = text.find('}');
      Token("{" + VisibleBytes(text.substr(0, brace), true) + "}");
      if (brace == std::string_view::npos || brace + 1 == text.size()) return;
      text.remove_prefix(brace + 1);
    }
  }
};

// A variation's text with its comments to the line end in braces, those without a closing brace.
std::string ExportVariation(std::string_view text) {
  std::string out;
  bool inComment = false;
  for (size_t i = 0; i < text.size(); i++) {
    const char c = text[i];
    if (inComment || c != ';') {
      inComment = inComment ? c != '}' : c == '{';
      out += c;
      continue;
    }
    size_t end = text.find('\n', i);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view comment = text.substr(i + 1, end - i - 1);
    if (comment.find('}') == std::string_view::npos) out += "{" + std::string(comment) + "}";
    else out += text.substr(i, end - i);
    i = end - 1;
  }
  return out;
}

std::string MoveNumber(const Board& board) {
  const int number = board.ply / 2 + 1;
  return std::to_string(number) + (board.side == White ? "." : "...");
}

}  // namespace

std::string VisibleBytes(std::string_view text, bool keepLines, bool plainText) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); i++) {
    const unsigned char c = (unsigned char)text[i];
    size_t length = 1;  // of the character that starts here, when it is one
    if (c >= 0x80) {
      // a lead byte and its continuation bytes, as UTF-8 writes a character
      const size_t expected = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
      length = expected;
      for (size_t k = 1; k < expected; k++)
        if (i + k >= text.size() || ((unsigned char)text[i + k] & 0xC0) != 0x80) length = 0;
    }
    const bool control = c < 0x20 || c == 0x7F;
    const bool kept = control ? keepLines && (c == '\n' || c == '\t') : c < 0x80 || !plainText || length > 0;
    if (!kept) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out += escaped;
      continue;
    }
    const size_t take = c >= 0x80 && plainText ? length : 1;
    out.append(text.substr(i, take));
    i += take - 1;
  }
  return out;
}

std::vector<PgnGame> ReadPgn(std::string_view raw) {
  const PgnText pgn(raw);
  const std::string& text = pgn.text;
  std::vector<PgnGame> games;
  Board board;
  size_t at = 0;
  for (;;) {
    at = pgn.SkipBlanks(at);
    if (at >= text.size()) break;
    PgnGame& game = games.emplace_back();
    game.firstLine = pgn.LineOf(at);
    // the tag pairs; one that does not read is kept as a comment of the movetext
    while (at < text.size() && text[at] == '[') {
      const size_t lineEnd = pgn.LineEnd(at);
      const std::string_view line = std::string_view(text).substr(at, lineEnd - at);
      PgnTag tag;
      if (ReadTagLine(line, tag)) {
        game.tags.push_back(std::move(tag));
      } else {
        game.items.push_back({PgnLineComment, 0, 0, std::string(line)});
        if (game.error.empty()) {
          game.error = "a tag pair that does not read";
          game.errorLine = pgn.LineOf(at);
        }
      }
      at = pgn.SkipBlanks(lineEnd);
    }
    std::string fault;
    const bool playable = GameStartPosition(game, board, fault);
    if (!playable) {
      game.error = fault;
      game.errorLine = game.firstLine;
    }
    const size_t before = at;
    at = ReadMovetext(pgn, at, game, board, playable);
    if (at == before && at < text.size() && game.tags.empty() && game.items.empty()) at++;
  }
  return games;
}

const std::string* TagValue(const PgnGame& game, std::string_view name) {
  for (const PgnTag& tag : game.tags)
    if (tag.name == name) return &tag.value;
  return nullptr;
}

void SetTag(PgnGame& game, std::string_view name, std::string_view value) {
  for (PgnTag& tag : game.tags) {
    if (tag.name == name) {
      tag.value = value;
      return;
    }
  }
  game.tags.push_back({std::string(name), std::string(value)});
}

bool GameStartPosition(const PgnGame& game, Board& board, std::string& fault) {
  bool chess960 = false;
  if (const std::string* variant = TagValue(game, "Variant")) {
    // lichess writes Standard, From Position (normal chess from a set-up position) and Chess960.
    const std::string name = Lowered(*variant);
    if (name == "chess960" || name == "fischerandom" || name == "fischer random" || name == "chess 960") {
      chess960 = true;
    } else if (!name.empty() && name != "standard" && name != "normal" && name != "from position" && name != "chess") {
      fault = "the variant " + *variant + " is not played here";
      return false;
    }
  }
  fault.clear();
  const std::string* tag = TagValue(game, "FEN");
  if (tag == nullptr) {
    SetInitialPosition(board, chess960);
    return true;
  }
  std::string dropped;
  const std::string fen = chess960 ? *tag : UsableCastling(*tag, dropped);
  std::string note;
  // The FEN reader stops at a NUL, and no control byte but a tab belongs in a FEN.
  const auto control = std::find_if(fen.begin(), fen.end(), [](char byte) {
    return ((unsigned char)byte < 0x20 && byte != '\t') || byte == 0x7F;
  });
  if (control != fen.end()) {
    fault = "the FEN does not read (a control byte, " + VisibleBytes(std::string_view(&*control, 1), false) + ")";
    return false;
  }
  if (!ReadFen(board, fen.c_str(), &note, chess960)) {
    fault = "the FEN does not read (" + note + ")";
    return false;
  }
  if (const char* problem = PositionProblem(board)) {
    fault = std::string("the FEN cannot be played (") + problem + ")";
    return false;
  }
  // A Chess960 right that names no rook is dropped by the reader, which says so.
  if (!dropped.empty()) fault = "castling '" + dropped + "' of the FEN tag, which no rook can use, dropped";
  else if (!note.empty()) fault = note + " in the FEN tag";
  return true;
}

std::string PgnSan(const Board& board, MoveCode move) {
  char san[MoveTextSize];
  MoveToSan(board, move, san);
  Board after = board;
  MakeMove(after, move);
  return std::string(san) + CheckSign(after);
}

std::string PgnLine(const Board& board, const MoveCode* moves, int count, const std::string& firstComment) {
  Board copy = board;
  PgnLines lines;
  for (int i = 0; i < count; i++) {
    if (!IsLegalMove(copy, moves[i])) break;
    // a number and its move stay on one line
    std::string token;
    if (copy.side == White || i == 0 || (i == 1 && !firstComment.empty())) token = MoveNumber(copy) + " ";
    char san[MoveTextSize];
    token += MoveToSan(copy, moves[i], san);
    PlayGameMove(copy, moves[i]);
    lines.Token(token + CheckSign(copy));
    if (i == 0 && !firstComment.empty()) lines.Token("{" + firstComment + "}");
  }
  return lines.out;
}

std::string WritePgn(const PgnGame& game) {
  std::string out;
  for (const PgnTag& tag : game.tags) {
    out += "[" + tag.name + " \"";
    // A tag string holds no tab: one is written as the blank it stands for (a FEN's fields are
    // read apart at either), the other control bytes as \xNN.
    std::string value = tag.value;
    std::replace(value.begin(), value.end(), '\t', ' ');
    for (const char c : VisibleBytes(value, false)) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    out += "\"]\n";
  }
  out += '\n';

  Board board;
  std::string fault;
  GameStartPosition(game, board, fault);
  PgnLines lines;
  bool numberDue = true;
  for (const PgnItem& item : game.items) {
    switch (item.kind) {
      case PgnMove: {
        std::string token;
        if (board.side == White || numberDue) token = MoveNumber(board) + " ";
        char san[MoveTextSize];
        token += MoveToSan(board, item.move, san);
        PlayGameMove(board, item.move);
        lines.Token(token + CheckSign(board));
        numberDue = false;
        continue;
      }
      // comments to the line end are written in braces, as the export form has them
      case PgnComment:
      case PgnLineComment: lines.Comment(item.text); break;
      case PgnNag: lines.Token("$" + std::to_string(item.nag)); break;
      case PgnVariation: lines.Token(VisibleBytes(ExportVariation(item.text), true)); break;
    }
    numberDue = true;
  }
  // what did not read, as a comment
  if (!game.unread.empty()) lines.Comment(game.unread);
  lines.Token(game.result);
  out += lines.out;
  out += "\n\n";
  return out;
}
