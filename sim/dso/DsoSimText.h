#pragma once
// The text steps the simulated oscilloscopes share: letter case, trimming,
// splitting outside quotes, and short/long-form header matching (the
// pattern's leading capitals are the short form, "CHANnel#:SCALe").

#include <cstdint>
#include <string>
#include <vector>

namespace dsosim::text {

using uchar = unsigned char;

int64_t nowMs();
std::string upper(std::string s);
std::string trim(const std::string &s);
// The parts between separators, a separator within double quotes kept.
std::vector<std::string> split(const std::string &s, char sep);
// One header token against a pattern token: the pattern's leading capitals
// are the short form, the whole pattern the long form; any abbreviation
// between them is accepted, in any letter case. A trailing '#' in the
// pattern stands for the channel digits the token must carry.
bool tokenMatches(const std::string &token, const char *pattern, int *number);
// A whole header ("HORIZONTAL:MAIN:SAMPLERATE", upper case, no leading ':'
// or '?') against a pattern of tokens; *n gets the first channel number.
bool match(const std::string &header, const char *pattern, int *n = nullptr);
bool startsWithCi(const std::string &s, const char *prefix);

} // namespace dsosim::text
