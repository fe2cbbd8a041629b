// People list lines, one separator between neighbours.
//
// Subviews are tagged "peopleList.badge.<i>" (with its text "peopleList.initial.<i>"),
// "peopleList.name.<i>" and "peopleList.separator.<i>".
#include "ui/kit/people_list.hpp"

#include "ui/kit/name_text.hpp"
#include "ui/kit/palette.hpp"

namespace vesklar {

using namespace platform;

// Builds one line per person in the order of `people`, and the index i suffixes every tag in that
// line, so each badge, name and separator can be found by position.
View PeopleList::body() const {
    Views entries;
    entries.reserve(people.size());
    for (size_t i = 0; i < people.size(); ++i) {
        const PersonStat& person = people[i];
        // The styled name is made once and feeds both the badge and the name text, so the badge
        // letter is the first character of the name as drawn, not of the stored name.
        const QString name = styledName(names, person.name);
        // The initial's tag is applied before its frame and circle and the badge tag after them,
        // so the two tags mark the bare text and the circled badge separately; an empty `value`
        // function leaves the trailing text empty instead of being called.
        View line = HStack(VAlign::center, 10,
                           {
                               Text(firstCharacterUpper(name))
                                   .font(Font::rounded(12, Weight::bold))
                                   .foreground(tint)
                                   .tag(QStringLiteral("peopleList.initial.%1").arg(i))
                                   .frame(28, 28)
                                   .background(Circle().fill(withOpacity(tint, 0.13)))
                                   .tag(QStringLiteral("peopleList.badge.%1").arg(i))
                                   .accessibilityHidden(),
                               Text(name)
                                   .font(Font::rounded(13, Weight::semibold))
                                   .foreground(Palette::ink)
                                   .lineLimit(1)
                                   .tag(QStringLiteral("peopleList.name.%1").arg(i)),
                               Spacer(),
                               Text(value ? value(person) : QString())
                                   .font(Font::rounded(13, Weight::bold))
                                   .foreground(Palette::muted),
                           })
                        .padding(Edge::vertical, 7);
        // The separator stays an empty View for the last person, so one falls only between
        // neighbours: three people give separators tagged 0 and 1, one person gives none.
        View separator;
        if (i + 1 < people.size()) {
            separator = Rectangle()
                            .fill(Palette::sand)
                            .frame(std::nullopt, 1)
                            .tag(QStringLiteral("peopleList.separator.%1").arg(i));
        }
        // Zero spacing puts the separator directly under the line's 7-point vertical padding.
        entries.push_back(VStack(HAlign::center, 0, {line, separator}));
    }
    // An empty `people` gives an empty stack.
    return VStack(HAlign::center, 0, std::move(entries));
}

} // namespace vesklar
