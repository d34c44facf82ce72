/*
 * Checks the uu codec against a second encoder, against fixed texts and against itself when its
 * input comes in pieces. SlowEncode gives the expected text for the shared samples, which are then
 * decoded back; tables of accepted variants and malformed files pin down the decoder's tolerance
 * and its error lines. Verdict turns a decode or its error into one string, so that DecodeInPieces
 * can be held to the result of the whole text on good and bad input alike.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>
#include <string>

#include "UuSamples.h"
#include "uu.h"

namespace {

using namespace std::string_literals;

// The uuencoding written out the slow, obvious way, bit by bit, to check the
// table-driven encoder against.
std::string SlowEncode(const std::string& data, const std::string& name) {
  // Zero would become a blank under the plain + 32, so it is written as "`"; 1 gives "!", 45 gives
  // "M" and 63 gives "_".
  auto put = [](unsigned v) { return v == 0 ? '`' : static_cast<char>(v + 32); };
  std::string out = "begin 644 " + name + "\n";
  for (std::size_t start = 0; start < data.size(); start += 45) {
    std::size_t n = std::min<std::size_t>(45, data.size() - start);
    // The length counts data bytes only, not the zero fill of the last group; that is how a
    // decoder knows what to drop.
    out += put(static_cast<unsigned>(n));
    for (std::size_t i = 0; i < n; i += 3) {
      unsigned bytes[3];
      for (std::size_t k = 0; k < 3; ++k)
        bytes[k] = i + k < n ? static_cast<unsigned char>(data[start + i + k]) : 0u;
      // Three bytes become four 6-bit values: "Cat" is 67, 97, 116, which gives 16, 54, 5, 52 and
      // so "0V%T".
      out += put(bytes[0] >> 2);
      out += put(((bytes[0] & 3) << 4) | (bytes[1] >> 4));
      out += put(((bytes[1] & 15) << 2) | (bytes[2] >> 6));
      out += put(bytes[2] & 63);
    }
    out += '\n';
  }
  // Empty data skips the loop and still gets its zero-length line and "end".
  return out + "`\nend\n";
}

TEST(UuCodec, EncodesLikeTheAlgorithmAndDecodesBack) {
  for (const UuSample& sample : UuSamples()) {
    SCOPED_TRACE(sample.label);
    std::string encoded = uu::Encode(sample.data, "Z.txt");
    // A wrong encoding stops the test here, since decoding it would prove nothing.
    ASSERT_EQ(encoded, SlowEncode(sample.data, "Z.txt"));
    uu::Decoded decoded = uu::Decode(encoded);
    EXPECT_EQ(decoded.name, "Z.txt");
    EXPECT_EQ(decoded.mode, 0644u);
    // Compared inside EXPECT_TRUE so that a mismatch doesn't print megabytes of binary data.
    EXPECT_TRUE(decoded.data == sample.data);
  }
}

TEST(UuCodec, KnownAnswers) {
  EXPECT_EQ(uu::Encode("Cat", "c"), "begin 644 c\n#0V%T\n`\nend\n");
  // Zero values are "`", never blanks; a short last group is zero-filled.
  EXPECT_EQ(uu::Encode("\0\0\0\0"s, "n"), "begin 644 n\n$````````\n`\nend\n");
  EXPECT_EQ(uu::Encode("", "e"), "begin 644 e\n`\nend\n");
  EXPECT_EQ(uu::Encode("a", "e", 0600), "begin 600 e\n!80``\n`\nend\n");
  // 46 bytes are one more than a line holds: a full "M" line of 60 characters, then a line for the
  // single byte left, 63 and 48 followed by two zero values.
  EXPECT_EQ(uu::Encode(std::string(46, '\xff'), "f"),
            "begin 644 f\nM" + std::string(60, '_') + "\n!_P``\n`\nend\n");
}

TEST(UuCodec, AcceptsTheUsualVariants) {
  // In the long-line case "L" stands for 44 bytes, or 352 bits: 59 characters hold them with two
  // bits to spare, and only the sixtieth is padding. The data is a std::string because one case
  // holds NUL bytes.
  struct Case {
    const char* label;
    std::string text;
    std::string data;
  } cases[] = {
      {"CR LF line ends", "begin 644 c\r\n#0V%T\r\n`\r\nend\r\n", "Cat"},
      {"blanks for zero", "begin 644 n\n#    \n \nend\n", "\0\0\0"s},
      {"zero-length line stripped to nothing", "begin 644 c\n#0V%T\n\nend\n", "Cat"},
      {"padding of the last group left out", "begin 644 c\n!80\n`\nend\n", "a"},
      {"part of the padding left out, CR LF", "begin 644 o\r\n!80`\r\n`\r\nend\r\n", "a"},
      {"padding left out of a long line, CR LF", "begin 644 c\r\nL" + std::string(59, '_') + "\r\n`\r\nend\r\n",
       std::string(44, '\xff')},
      {"no final line end", "begin 644 c\n#0V%T\n`\nend", "Cat"},
      {"end without a zero-length line", "begin 644 c\n#0V%T\nend\n", "Cat"},
      {"anything after end is ignored", "begin 644 c\n#0V%T\n`\nend\n-- \nsignature\n", "Cat"},
      {"name with blanks", "begin 644 my file\n`\nend\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    uu::Decoded decoded = uu::Decode(c.text);
    EXPECT_TRUE(decoded.data == c.data);
  }
  EXPECT_EQ(uu::Decode("begin 644 my file\n`\nend\n").name, "my file");
  // The decoder hands on the mode as written, set-user-ID bit included.
  EXPECT_EQ(uu::Decode("begin 4755 x\n`\nend\n").mode, 04755u);
}

TEST(UuCodec, RejectsMalformedFilesNamingTheLine) {
  struct Case {
    const char* label;
    std::string text;
    std::size_t line;
    const char* message;
  } cases[] = {
      {"empty file", "", 1, "begin"},
      {"missing begin", "#0V%T\n`\nend\n", 1, "begin"},
      {"begin without a mode", "begin x\n`\nend\n", 1, "mode"},
      {"begin without a name", "begin 644\n`\nend\n", 1, "mode and a name"},
      {"bad character", "begin 644 c\n#0V%T\n#0v%T\n`\nend\n", 3, "character out of range in column 3"},
      {"control character", "begin 644 c\n#0V\t%\n`\nend\n", 2, "column 4"},
      {"bad length character", "begin 644 c\n~0V%T\n`\nend\n", 2, "length character"},
      {"line too long", "begin 644 c\n#0V%T`\n`\nend\n", 2, "line length does not match its length character"},
      {"line too short", "begin 644 c\n$0V%T\n`\nend\n", 2, "line length does not match"},
      {"zero-length line with data", "begin 644 c\n`0V\nend\n", 2, "line length"},
      {"missing end", "begin 644 c\n#0V%T\n`\n", 4, "\"end\""},
      {"data after the zero-length line", "begin 644 c\n`\n#0V%T\nend\n", 3, "\"end\""},
      {"truncated in a line", "begin 644 c\nM" + std::string(60, '_') + "\n$0V", 3, "line length"},
      // The line end falls just where a full line would end: only the line
      // before it is at fault.
      {"short line before a line end in step", "begin 644 c\nM" + std::string(30, '_') + "\n" +
           std::string(29, '_') + "\n`\nend\n", 2, "line length does not match"},
      {"truncated at a line end", "begin 644 c\nM" + std::string(60, '_') + "\n", 3, "\"end\""},
      {"begin line too long", "begin 644 " + std::string(9000, 'x') + "\n`\nend\n", 1, "too long"},
      {"no line end in sight", std::string(100000, '\0'), 1, "begin"},
      {"data line with no end in sight", "begin 644 c\nM" + std::string(100000, '_'), 2, "line length"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    try {
      uu::Decode(c.text);
      // Reached only when a malformed text decodes without an error.
      ADD_FAILURE() << "decoded";
    } catch (const uu::DecodeError& error) {
      EXPECT_EQ(error.line(), c.line);
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
}

// Decodes `text` the way the tools do, handed over `piece` bytes at a time,
// each call getting what the last left unread with the new piece behind it.
uu::Decoded DecodeInPieces(const std::string& text, std::size_t piece) {
  uu::Decoder decoder;
  uu::Decoded decoded;
  std::string held;
  std::size_t given = 0;
  // The loop ends only when the decoder finishes or throws. Once the text is used up, Read is told
  // so on each call, and a text without its end must throw there.
  while (!decoder.finished()) {
    held += text.substr(given, piece);
    // Kept within the text's size, because substr throws for a start beyond the end; at the end
    // itself it gives an empty piece.
    given = std::min(text.size(), given + piece);
    std::string out(uu::Decoder::DecodedRoom(held.size()), '\0');
    uu::Decoder::Step step = decoder.Read(held, given == text.size(), out.data());
    // The buffer is sized for the most that the held text could decode to, so only the part really
    // produced is taken.
    decoded.data.append(out, 0, step.produced);
    held.erase(0, step.used);
  }
  decoded.name = decoder.name();
  decoded.mode = decoder.mode();
  return decoded;
}

// The whole text's verdict, as a comparable string: the data or the error.
template <typename DecodeFn>
std::string Verdict(DecodeFn decode) {
  try {
    uu::Decoded decoded = decode();
    // "ok" and "line" at the front keep a decoded result from ever equalling an error.
    return "ok " + decoded.name + " " + std::to_string(decoded.mode) + " " + decoded.data;
  } catch (const uu::DecodeError& error) {
    return "line " + std::to_string(error.line()) + ": " + error.what();
  }
}

TEST(UuCodec, PiecesDecodeAndFailAsTheWholeText) {
  std::vector<std::string> texts;
  for (const UuSample& sample : UuSamples()) {
    if (sample.data.size() > 100000) continue;  // the line-length edges are all in the small ones
    std::string encoded = uu::Encode(sample.data, "Z.txt");
    std::string crlf;
    for (char c : encoded) crlf += c == '\n' ? "\r\n" : std::string(1, c);
    texts.push_back(encoded);
    texts.push_back(crlf);
  }
  texts.push_back("begin 644 o\r\n!80`\r\n`\r\nend\r\n");
  texts.push_back("begin 644 c\nM" + std::string(30, '_') + "\n" + std::string(29, '_') + "\n`\nend\n");
  texts.push_back("begin 644 c\n#0V%T\n#0v%T\n`\nend\n");
  texts.push_back("begin 644 c\n#0V%T\n`\n");
  texts.push_back("begin 644 c\n#0V%T\n`\nend");
  for (const std::string& text : texts) {
    const std::string whole = Verdict([&] { return uu::Decode(text); });
    // A full line is 61 characters, 62 with LF and 63 with CR LF. Sizes around these make the cuts
    // drift across the line ends, between CR and LF too, while 1 cuts everywhere.
    for (std::size_t piece : {1u, 2u, 3u, 5u, 61u, 62u, 63u, 64u, 1000u}) {
      SCOPED_TRACE(text.substr(0, 40) + " in pieces of " + std::to_string(piece));
      EXPECT_TRUE(Verdict([&] { return DecodeInPieces(text, piece); }) == whole);
    }
  }
}

TEST(UuCodec, EncodingInPiecesOfWholeLinesGivesTheWholeEncoding) {
  // Relies on the bulk sample being last in the list. 100000 bytes are 2222 lines of 45 and a
  // short one of 10.
  const std::string data = UuSamples().back().data.substr(0, 100000);
  for (std::size_t lines : {1u, 2u, 100u}) {
    SCOPED_TRACE(lines);
    std::string text = uu::BeginLine("Z.txt", 0644);
    // Steps are whole lines, so only the last piece can end in a short line; a cut elsewhere would
    // put a short line in the middle and change the text.
    for (std::size_t start = 0; start < data.size(); start += lines * uu::kBytesPerLine) {
      std::string_view piece = std::string_view(data).substr(start, lines * uu::kBytesPerLine);
      std::string out(uu::EncodedSize(piece.size()), '\0');
      // EncodeLines returns the end of what it wrote. Cutting the buffer there lets the next check
      // show whether EncodedSize is exact rather than just large enough.
      out.resize(static_cast<std::size_t>(uu::EncodeLines(piece, out.data()) - out.data()));
      EXPECT_EQ(out.size(), uu::EncodedSize(piece.size()));
      text += out;
    }
    // The begin line and the closing lines are added once around the pieces, as EncodeLines writes
    // data lines only.
    EXPECT_TRUE(text + std::string(uu::kEndLines) == uu::Encode(data, "Z.txt"));
  }
}

}  // namespace
