// The failure screen.
#include "ui/screens/failed_view.hpp"

#include "state/app_state.hpp"
#include "ui/kit/buttons.hpp"
#include "ui/kit/palette.hpp"

namespace vesklar {

using namespace platform;

View FailedView::body() const {
    // The button's closure captures a pointer to the state, not a copy, so the state must outlive
    // the screen.
    AppState* s = &state;
    // The message is centred and at most 460 points wide. "Try again" reruns the analysis through
    // the state.
    return VStack(HAlign::center, 14,
                  {
                      SymbolImage("exclamationmark.bubble")
                          .font(Font::system(40))
                          .foreground(Palette::accent),
                      Text("Something went wrong while reading your messages")
                          .font(Font::rounded(20, Weight::bold))
                          .foreground(Palette::ink),
                      Text(message)
                          .font(Font::rounded(13))
                          .foreground(Palette::muted)
                          .multilineTextAlignment(HAlign::center)
                          .tag("failed.message")
                          .maxWidth(460),
                      PrimaryButton{"Try again", std::nullopt, [s] { s->rerun(); }},
                  })
        .padding(40);
}

} // namespace vesklar
