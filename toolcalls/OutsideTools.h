#pragma once
// The outside tools as the commands call them: four fixed command lines and
// the five work files through which the program and the tools exchange text.
// The names are relative: they live in the current working directory, where
// the tools run too.

namespace toolcalls {

// Work files.
inline constexpr const char* kPlainText = "Z.txt";      // the editor text, saved for the first tool
inline constexpr const char* kEncodedUu = "Z.UUE";      // uuencoded editor text (encode)
inline constexpr const char* kDisguised = "Z1.txt";     // the disguised text (encode result)
inline constexpr const char* kRevealedUu = "Z1.UUE";    // uuencoded plain text (decode)
inline constexpr const char* kDecodedText = "TEXTO.OUT";  // the plain text (decode result)

// Encode: the editor text, "BEGIN" first, is uuencoded, then disguised.
inline constexpr const char* kUuencodeCommand = "\"uuencode.com\" -o Z.txt";
inline constexpr const char* kDisguiseCommand = "\"texto.exe\" Z.UUE>Z1.txt";
// Decode: the disguised text is turned back into uuencoded text, then decoded.
inline constexpr const char* kRevealCommand = "\"texto.exe\" -u Z.txt>Z1.UUE";
inline constexpr const char* kUudecodeCommand = "\"uudecode.com\" -o Z1.UUE";

// With a passphrase, texto.exe gets it through an inherited descriptor that
// this option names, put first on its command line: "--passphrase-fd=" and
// the descriptor's number.
inline constexpr const char* kPassphraseFdOption = "--passphrase-fd=";
// texto.exe -u's exit status for a sealed text given no passphrase.
inline constexpr int kSealedStatus = 3;
// How texto.exe's message on a wrong passphrase ends.
inline constexpr const char* kWrongPassphrase = "wrong passphrase, or the text was changed";

// The line the encode command puts in front of the text, which decoding removes.
inline constexpr const char* kMarkerLine = "BEGIN";

}  // namespace toolcalls
