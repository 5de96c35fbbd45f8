// Hides its own object at the first pointer press made while the main menu is closed.
#pragma once

#include "platform/scene/scene.h"

namespace th {

class DisableAfterSeconds : public ComponentOf<DisableAfterSeconds> {
  public:
    ObjectRef mainMenu;

    static const TypeInfo& Type();
    static void describe(TypeBuilder<DisableAfterSeconds>& t);

    void update() override;
};

}  // namespace th
