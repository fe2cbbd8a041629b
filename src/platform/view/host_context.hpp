// What a layout pass needs from the host it runs for: local state, the frame clock, and the
// requests views make while on screen (key handlers, sheets, dialogs, frames).
#pragma once

#include "platform/view/node.hpp"

#include <QKeyEvent>
#include <QString>
#include <algorithm>
#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

namespace vesklar::platform {

class View;

enum class ButtonRole { normal, destructive, cancel };

struct DialogButton {
    QString title;
    ButtonRole role = ButtonRole::normal;
    std::function<void()> action;
};

// A confirmation dialog: a title, a message and its buttons; dismissing calls onDismiss.
struct ConfirmationDialog {
    QString title;
    QString message;
    std::vector<DialogButton> buttons;
    std::function<void()> onDismiss;
};

namespace detail {

// View-local state under stable keys. Entries not touched by a layout pass are dropped after
// it: state lives exactly as long as its view is on screen.
class StateStore {
public:
    template <typename T> std::shared_ptr<T> get(const QString& key, const T& initial) {
        auto it = entries_.find(key);
        if (it == entries_.end() || !it->second.value.has_value() ||
            it->second.value.type() != typeid(std::shared_ptr<T>)) {
            Entry e{std::make_any<std::shared_ptr<T>>(std::make_shared<T>(initial)), true};
            it = entries_.insert_or_assign(key, std::move(e)).first;
        }
        it->second.touched = true;
        return std::any_cast<std::shared_ptr<T>>(it->second.value);
    }
    bool contains(const QString& key) const { return entries_.count(key) != 0; }
    // Drops what the last pass did not touch and clears the marks for the next one.
    void sweep() {
        for (auto it = entries_.begin(); it != entries_.end();) {
            if (!it->second.touched) {
                it = entries_.erase(it);
            } else {
                it->second.touched = false;
                ++it;
            }
        }
    }
    size_t size() const { return entries_.size(); }

    // Called when state changes: the host rebuilds (coalesced).
    std::function<void()> invalidate;

private:
    struct Entry {
        std::any value;
        bool touched = false;
    };
    std::unordered_map<QString, Entry> entries_;
};

struct SheetRequest {
    std::function<View(std::function<void()> dismiss)> content;
    std::function<void()> onDismiss;
    // A cover is a layer of its own content over the whole window, without a panel or dimming;
    // it takes the input only while it shows something.
    bool cover = false;
    // Where it was asked for: its content is made under this place.
    QString place;
};

// A key handler and the layer of the scene it was asked for in (0 the root, then each
// presented sheet or cover).
struct KeyHandler {
    std::function<bool(const QKeyEvent&)> handle;
    size_t layer = 0;
};

class HostContext {
public:
    HostContext() : store(std::make_shared<StateStore>()) {}

    std::shared_ptr<StateStore> store;
    double now = 0; // seconds on the frame clock
    // Set while the content's minimum size is measured: animations count as finished, so the
    // minimum is the one the content is heading for, and no local state is changed.
    bool settled = false;
    // The scene layer being laid out.
    size_t layer = 0;

    // Filled by each layout pass:
    std::optional<double> nextFrame; // when some view next wants drawing anew (clock seconds)
    int frameRequests = 0;           // how many asked, so that a builder can tell it asked
    std::vector<KeyHandler> keyHandlers;
    std::vector<SheetRequest> sheets;
    std::vector<ConfirmationDialog> dialogs;

    // Asks for a new frame at `at` on the frame clock (now or later; the earliest ask wins).
    void requestFrame(double at) {
        ++frameRequests;
        nextFrame = nextFrame ? std::min(*nextFrame, at) : at;
    }
    bool wantsFrames() const { return nextFrame.has_value(); }

    void beginPass() {
        nextFrame.reset();
        frameRequests = 0;
        layer = 0;
        keyHandlers.clear();
        sheets.clear();
        dialogs.clear();
    }
};

} // namespace detail
} // namespace vesklar::platform
