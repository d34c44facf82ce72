// Line-break normalisation on arbitrary bytes. The first input byte picks the
// lead-byte set (none, or a double-byte range); the rest is the text.
// Checked: the result matches a plain byte-by-byte rendering of the rules,
// its length is the input's plus the announced count, no lone CR or LF is
// left outside a lead-byte pair, a second pass changes nothing and copies
// nothing, and without lead bytes dropping the CR of each CR LF gives the
// input with every break as LF.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "text/LineBreaks.h"

namespace {

constexpr char CR = '\r';
constexpr char LF = '\n';

void Check(bool ok) {
  if (!ok) std::abort();
}

std::string Reference(const std::string& in, const LeadByteSet& leads) {
  std::string out;
  for (std::size_t i = 0; i < in.size(); ++i) {
    const auto b = static_cast<unsigned char>(in[i]);
    if (leads[b]) {
      out += in[i];
      if (i + 1 < in.size()) out += in[++i];
    } else if (in[i] == CR || in[i] == LF) {
      out += "\r\n";
      if (in[i] == CR && i + 1 < in.size() && in[i + 1] == LF) ++i;
    } else {
      out += in[i];
    }
  }
  return out;
}

bool NoLoneBreaks(const std::string& s, const LeadByteSet& leads) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (leads[static_cast<unsigned char>(s[i])]) {
      ++i;
    } else if (s[i] == CR) {
      if (i + 1 >= s.size() || s[i + 1] != LF) return false;
      ++i;
    } else if (s[i] == LF) {
      return false;
    }
  }
  return true;
}

// Every CR LF, lone CR and lone LF as one LF.
std::string LfForm(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == CR) {
      out += LF;
      if (i + 1 < s.size() && s[i + 1] == LF) ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::string DropCrOfCrLf(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (!(s[i] == CR && i + 1 < s.size() && s[i + 1] == LF)) out += s[i];
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  LeadByteSet leads;
  if (data[0] & 1) {
    for (std::size_t b = 0x81; b <= 0xFE; ++b) leads.set(b);
  }
  const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);

  std::string bytes = input;
  const std::size_t count = CountLoneBreaks(bytes, leads);
  NormaliseLineBreaks(bytes, leads);
  Check(bytes == Reference(input, leads));
  Check(bytes.size() == input.size() + count);
  Check(NoLoneBreaks(bytes, leads));

  const char* before = bytes.data();
  const std::string once = bytes;
  Check(CountLoneBreaks(bytes, leads) == 0);
  NormaliseLineBreaks(bytes, leads);
  Check(bytes == once && bytes.data() == before);

  if (leads.none()) Check(DropCrOfCrLf(bytes) == LfForm(input));
  return 0;
}
