/*
 * Compares what lies on the slots with what lay there at the previous call and words each
 * difference as a line. Slots are matched by their place in rank order, so the comparison holds
 * while that order stays the same.
 */
#include "web/placement_log.h"

#include <algorithm>

#include "game/pieces/number.h"
#include "game/slots/slot.h"
#include "platform/driver/object_paths.h"

namespace th {

std::vector<std::string> PlacementLog::update(World& world) {
    std::vector<Component*> found = world.scene().componentsOfType(Slot::Type());
    std::vector<Slot*> slots;
    for (Component* c : found) slots.push_back(static_cast<Slot*>(c));
    std::stable_sort(slots.begin(), slots.end(), [](const Slot* a, const Slot* b) {
        return a->thisSlotsRank < b->thisSlotsRank;
    });
    held_.resize(slots.size());
    std::vector<std::string> lines;
    for (size_t i = 0; i < slots.size(); ++i) {
        const ObjectRef now = slots[i]->isFull ? slots[i]->thisSlotsObject : ObjectRef();
        // A piece that stays is not told again; an emptied slot is recorded as empty, so its
        // return is.
        if (now && !(now == held_[i])) {
            const Number* number = now->get<Number>();
            lines.push_back("placed " + pathText(*now) + " (" +
                            (number ? std::to_string(number->numberValue) : std::string("?")) +
                            ") on slot " + std::to_string(i + 1));
        }
        held_[i] = now;
    }
    return lines;
}

}  // namespace th
