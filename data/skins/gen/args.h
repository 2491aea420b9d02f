// The values of one description line: positional ones in order, and name=value options from a
// fixed list (anything else is an error naming the line).
#pragma once

#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "description.h"

namespace oz::skins {

// Holds a reference to the Statement and pointers into its tokens, so the statement must outlive
// the Args built from it.
class Args {
public:
    // Splits the tokens. Unkeyed ones stay in order as positional values. Each keyed one must be
    // listed in `options` and may appear once; otherwise Fail throws naming the statement's line.
    // With options {"width"}, "width=3 width=4" fails on the second.
    Args(const Statement& s, std::initializer_list<const char*> options) : m_s(s)
    {
        const std::set<std::string> allowed(options.begin(), options.end());
        for (const Token& t : s.tokens) {
            if (t.key.empty()) {
                m_positional.push_back(&t);
            } else {
                if (!allowed.count(t.key)) Fail(s.where, "\"" + s.keyword + "\" has no option \"" + t.key + "\"");
                if (!m_options.emplace(t.key, t.text).second) Fail(s.where, "option \"" + t.key + "\" given twice");
            }
        }
    }

    // Accepts only low..high positional values, inclusive. The message reads "takes 2 values" when
    // low equals high, else "takes 1 to 3 values".
    void Expect(std::size_t low, std::size_t high) const
    {
        const std::size_t n = m_positional.size();
        if (n < low || n > high)
            Fail(m_s.where,
                 "\"" + m_s.keyword + "\" takes " +
                     (low == high ? std::to_string(low) : std::to_string(low) + " to " + std::to_string(high)) +
                     " values, not " + std::to_string(n));
    }
    std::size_t Count() const { return m_positional.size(); }
    // Uses vector::at, so an index at or past Count throws std::out_of_range rather than a
    // DescriptionError; Fixed and Int inherit this.
    const Token& At(std::size_t i) const { return *m_positional.at(i); }
    int64_t Fixed(std::size_t i) const { return ParseFixed(At(i).text, m_s.where); }
    int Int(std::size_t i) const { return ParseInt(At(i).text, m_s.where); }
    // A positional word such as "region" or "vertical", at index i.
    bool Word(std::size_t i, const char* word) const
    {
        // A missing value gives false, so a trailing word is optional. A present value that
        // differs, or was quoted, fails instead of returning false.
        if (i >= Count()) return false;
        if (At(i).text != word || At(i).quoted)
            Fail(m_s.where, "\"" + At(i).text + "\" is not the word \"" + word + "\"");
        return true;
    }
    bool Has(const char* key) const { return m_options.count(key) != 0; }
    // map::at throws std::out_of_range for an absent key, so callers check Has first or use the
    // fallback overload.
    const std::string& Option(const char* key) const { return m_options.at(key); }
    std::string Option(const char* key, const std::string& fallback) const
    {
        const auto found = m_options.find(key);
        return found == m_options.end() ? fallback : found->second;
    }
    const std::map<std::string, std::string>& Options() const { return m_options; }
    const Where& where() const { return m_s.where; }

private:
    const Statement& m_s;
    std::vector<const Token*> m_positional;
    std::map<std::string, std::string> m_options;
};

}  // namespace oz::skins
