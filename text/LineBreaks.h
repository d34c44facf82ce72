#pragma once
// Line-break normalisation of loaded text: every lone CR and lone LF becomes
// CR LF. In a double-byte code page the byte after a lead byte belongs to its
// character and is never taken for a line break.

#include <bitset>
#include <string>

using LeadByteSet = std::bitset<256>;

// The lead bytes of the current locale's code page; empty for UTF-8 and for
// every single-byte locale. Taken at start-up; may be replaced when the
// locale changes.
const LeadByteSet& CurrentLeadBytes();
void SetCurrentLeadBytes(const LeadByteSet& leadBytes);
LeadByteSet LeadBytesOfCurrentLocale();

// Returns the number of bytes normalisation would add (one per lone CR or LF).
std::size_t CountLoneBreaks(const std::string& bytes, const LeadByteSet& leadBytes);
// Normalises `bytes` in place. When nothing changes, the string is neither
// copied nor reallocated.
void NormaliseLineBreaks(std::string& bytes, const LeadByteSet& leadBytes);
