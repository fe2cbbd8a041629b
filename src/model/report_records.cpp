// Hashes of the report's element records, over every field in declaration order.
#include "model/report_records.hpp"

#include <functional>
#include <optional>
#include <string>

namespace vesklar {
namespace {

class Hasher {
public:
    void add(std::size_t h) { seed_ ^= h + 0x9e3779b97f4a7c15ULL + (seed_ << 6) + (seed_ >> 2); }
    void add(const std::string& s) { add(std::hash<std::string>{}(s)); }
    void add(int64_t v) { add(std::hash<int64_t>{}(v)); }
    void add(bool v) { add(std::hash<bool>{}(v)); }
    void add(double v) { add(std::hash<double>{}(v == 0.0 ? 0.0 : v)); } // -0.0 like 0.0
    void add(const std::optional<double>& v) {
        add(v.has_value());
        if (v)
            add(*v);
    }
    std::size_t value() const { return seed_; }

private:
    std::size_t seed_ = 0;
};

} // namespace

std::size_t hashValue(const PersonStat& p) {
    Hasher h;
    h.add(p.key);
    h.add(p.name);
    h.add(p.isNamed);
    h.add(p.total);
    h.add(p.sent);
    h.add(p.received);
    h.add(p.first);
    h.add(p.last);
    h.add(p.activeDays);
    h.add(p.longestStreakDays);
    h.add(p.myMedianReplyMin);
    h.add(p.theirMedianReplyMin);
    h.add(p.doubleTexts);
    h.add(p.lastFromMe);
    h.add(p.daysSinceLast);
    return h.value();
}

std::size_t hashValue(const GroupStat& g) {
    Hasher h;
    h.add(g.key);
    h.add(g.name);
    h.add(g.members);
    h.add(g.total);
    h.add(g.sent);
    h.add(g.received);
    h.add(g.first);
    h.add(g.last);
    h.add(g.activeDays);
    return h.value();
}

std::size_t hashValue(const CountItem& c) {
    Hasher h;
    h.add(c.label);
    h.add(c.count);
    return h.value();
}

} // namespace vesklar
