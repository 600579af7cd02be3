#include "sim/dso/DsoSimText.h"

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace dsosim::text {

bool tokenMatches(const std::string &token, const char *pattern, int *number)
{
    std::string pat(pattern);
    const bool numbered = !pat.empty() && pat.back() == '#';
    if (numbered)
        pat.pop_back();
    std::string word = token;
    if (numbered) {
        size_t d = word.size();
        while (d > 0 && std::isdigit(uchar(word[d - 1])))
            --d;
        if (d == word.size())
            return false;
        if (number)
            *number = std::atoi(word.c_str() + d);
        word.resize(d);
    }
    size_t shortLen = 0;
    while (shortLen < pat.size() && (std::isupper(uchar(pat[shortLen])) || std::isdigit(uchar(pat[shortLen])) || pat[shortLen] == '_'))
        ++shortLen;
    const std::string longForm = upper(pat);
    return word.size() >= shortLen && word.size() <= longForm.size() && longForm.compare(0, word.size(), word) == 0;
}

int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string upper(std::string s)
{
    for (char &c : s)
        c = char(std::toupper(uchar(c)));
    return s;
}

std::string trim(const std::string &s)
{
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(uchar(s[a])))
        ++a;
    while (b > a && std::isspace(uchar(s[b - 1])))
        --b;
    return s.substr(a, b - a);
}

std::vector<std::string> split(const std::string &s, char sep)
{
    std::vector<std::string> out;
    std::string cur;
    bool quoted = false;
    for (char c : s) {
        if (c == '"')
            quoted = !quoted;
        if (c == sep && !quoted) {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}

bool match(const std::string &header, const char *pattern, int *n)
{
    const std::vector<std::string> h = split(header, ':');
    const std::vector<std::string> p = split(pattern, ':');
    if (h.size() != p.size())
        return false;
    bool gotNumber = false;
    for (size_t i = 0; i < h.size(); ++i) {
        int num = 0;
        if (!tokenMatches(h[i], p[i].c_str(), &num))
            return false;
        if (!gotNumber && std::strchr(p[i].c_str(), '#')) {
            if (n)
                *n = num;
            gotNumber = true;
        }
    }
    return true;
}

bool startsWithCi(const std::string &s, const char *prefix)
{
    return upper(s).rfind(upper(prefix), 0) == 0;
}

} // namespace dsosim::text
