/*
 * Parses command-line arguments against a list of option specs into a map from name to value, then
 * serves typed reads from that map. All parsing happens in the constructor; Required, Number, Port
 * and Value only look values up. Every problem raises a UsageError whose text names the option
 * involved.
 */
#include "options.h"

namespace qxexample {

Options::Options(const std::vector<std::string>& args, const std::vector<OptionSpec>& specs) {
    for (std::size_t k = 0; k < args.size(); ++k) {
        const std::string& arg = args[k];
        const OptionSpec* spec = nullptr;
        // Only "--name" arguments with a non-empty name are looked up; a bare "--", a single-dash
        // form or a positional word stays unmatched and is rejected. If two specs share a name,
        // the later one wins.
        if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
            for (const OptionSpec& s : specs) {
                if (s.name == arg.substr(2)) spec = &s;
            }
        }
        if (spec == nullptr) throw UsageError("unknown argument: " + arg);
        // Duplicates are detected by spec name, so giving the same flag twice is an error even
        // when it takes no value.
        if (values_.count(spec->name)) throw UsageError("option given twice: " + arg);
        if (!spec->takes_value) {
            // A flag is stored with an empty value so that lookups still see it as given.
            values_[spec->name] = std::string();
            continue;
        }
        // The next argument is taken as the value whatever it looks like; "--port --x" takes "--x"
        // as the port.
        if (k + 1 >= args.size()) throw UsageError("option needs a value: " + arg);
        values_[spec->name] = args[++k];
    }
}

const std::string& Options::Required(const std::string& name) const {
    const auto it = values_.find(name);
    if (it == values_.end()) throw UsageError("missing option --" + name);
    return it->second;
}

namespace {

// Digits only, at most `width` of them; false for anything else.
bool ParseDigits(const std::string& text, std::size_t width, unsigned long& value) {
    // At most nine digits means the value never exceeds 999999999, so stoul cannot throw and the
    // result fits in an int.
    if (text.empty() || text.size() > width) return false;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    value = std::stoul(text);
    return true;
}

}  // namespace

int Options::Number(const OptionNumber& option) const {
    if (!Has(option.name)) return option.fallback;
    const std::string& text = Required(option.name);
    unsigned long value = 0;
    // With min 1 and max 64: "0" fails the range check, "12a" fails the digit check, and "0012" is
    // accepted as 12.
    if (!ParseDigits(text, 9, value) || value < static_cast<unsigned long>(option.min) ||
        value > static_cast<unsigned long>(option.max)) {
        throw UsageError("--" + std::string(option.name) + " must be a number " + std::to_string(option.min) + ".." +
                         std::to_string(option.max) + ", not \"" + text + "\"");
    }
    return static_cast<int>(value);
}

std::uint16_t Options::Port(const std::string& name, bool allow_any) const {
    const std::string& text = Required(name);
    unsigned long value = 0;
    const bool digits = ParseDigits(text, 5, value);
    // Five digits allow up to 99999, hence the explicit 65535 check; 0 is accepted only when
    // allow_any is set.
    if (!digits || value > 65535 || (value == 0 && !allow_any)) {
        throw UsageError("--" + name + " must be a port number " + (allow_any ? "0" : "1") + "..65535, not \"" +
                         text + "\"");
    }
    return static_cast<std::uint16_t>(value);
}

std::string Options::Value(const std::string& name, const std::string& fallback) const {
    const auto it = values_.find(name);
    // Value never throws: an absent option gives the fallback, and a flag given without a value
    // gives an empty string.
    return it == values_.end() ? fallback : it->second;
}

}  // namespace qxexample
