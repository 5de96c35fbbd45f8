// Shows one magnet of the demo's list at a time; a key press switches to the next.
#pragma once

#include <string>
#include <vector>

#include "platform/scene/scene.h"

namespace th {

class demoManager : public ComponentOf<demoManager> {
  public:
    std::vector<ObjectRef> magnets;
    std::string changeMagnetKey = "c";
    int currentMagnet = 0;

    static const TypeInfo& Type();
    static void describe(TypeBuilder<demoManager>& t);

    void start() override;
    void update() override;

    // Deactivates every magnet, then activates the one at `newMagnet`.
    void changeMagnet(int newMagnet);
};

}  // namespace th
