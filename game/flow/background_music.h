// Chooses the music for what the player is looking at: the calm menu loop while the main menu is
// open, the level loop otherwise. Whether it is heard is the settings panel's business.
#pragma once

#include "platform/scene/scene.h"

namespace th {

class BackgroundMusic : public ComponentOf<BackgroundMusic> {
  public:
    ObjectRef mainMenu;

    static const TypeInfo& Type();
    static void describe(TypeBuilder<BackgroundMusic>& t);

    void update() override;
};

}  // namespace th
