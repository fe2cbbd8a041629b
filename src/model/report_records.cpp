// Hashes of the report's element records, over every field of their lists.
#include "model/report_records.hpp"

#include <functional>
#include <optional>
#include <string>

namespace vesklar {
namespace {

// Each add mixes a value into the running seed, including the seed's own shifted bits. The result
// therefore depends on the order of the values as well as the values themselves.
class Hasher {
public:
    void add(std::size_t h) { seed_ ^= h + 0x9e3779b97f4a7c15ULL + (seed_ << 6) + (seed_ >> 2); }
    void add(const std::string& s) { add(std::hash<std::string>{}(s)); }
    void add(int64_t v) { add(std::hash<int64_t>{}(v)); }
    void add(bool v) { add(std::hash<bool>{}(v)); }
    // Defaulted operator== treats 0.0 and -0.0 as equal, so they must also hash equal.
    void add(double v) { add(std::hash<double>{}(v == 0.0 ? 0.0 : v)); } // -0.0 like 0.0
    // Without the flag, an empty optional would add nothing, and the following field's hash would
    // shift into its place.
    void add(const std::optional<double>& v) {
        add(v.has_value());
        if (v)
            add(*v);
    }
    std::size_t value() const { return seed_; }

private:
    std::size_t seed_ = 0;
};

// Walks fields() in order, so any field added to that list is hashed without further changes here.
template <class Record> std::size_t hashFields(const Record& r) {
    Hasher h;
    forEachField<Record>([&](const auto& f) { h.add(r.*f.member); });
    return h.value();
}

} // namespace

std::size_t hashValue(const PersonStat& p) {
    return hashFields(p);
}
std::size_t hashValue(const GroupStat& g) {
    return hashFields(g);
}
std::size_t hashValue(const CountItem& c) {
    return hashFields(c);
}

} // namespace vesklar
