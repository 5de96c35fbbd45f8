/*
 * Merges mouse and touch calls into one stream of down, move and up events. press() takes the
 * hold, heldBy() filters the calls that follow, and emit() appends each accepted event and
 * remembers its position for cancel().
 */
#include "platform/input/primary_pointer.h"

namespace th {

// The mouse matches whatever id is passed; a touch must bring the id it pressed with.
bool PrimaryPointer::heldBy(Device device, TouchId id) const {
    return held_ && holder_ == device && (device == Device::Mouse || touch_ == id);
}

void PrimaryPointer::emit(InputEvent::Kind kind, Vec2 at, std::vector<InputEvent>& out) {
    last_ = at;
    InputEvent e;
    e.kind = kind;
    e.position = at;
    out.push_back(std::move(e));
}

void PrimaryPointer::press(Device device, TouchId id, Vec2 at, std::vector<InputEvent>& out) {
    if (held_) return;
    held_ = true;
    holder_ = device;
    touch_ = id;
    emit(InputEvent::Kind::PointerDown, at, out);
}

void PrimaryPointer::move(Device device, TouchId id, Vec2 at, std::vector<InputEvent>& out) {
    const bool hover = !held_ && device == Device::Mouse;
    if (hover || heldBy(device, id)) emit(InputEvent::Kind::PointerMove, at, out);
}

void PrimaryPointer::lift(Device device, TouchId id, Vec2 at, std::vector<InputEvent>& out) {
    if (!heldBy(device, id)) return;
    held_ = false;
    emit(InputEvent::Kind::PointerUp, at, out);
}

void PrimaryPointer::cancel(std::vector<InputEvent>& out) {
    if (!held_) return;
    held_ = false;
    emit(InputEvent::Kind::PointerUp, last_, out);
}

}  // namespace th
