// Shows an object only while a fill image holds something: the multiplier line beside the gate is
// an empty bar between merges, which says nothing, so it shows only while a multiplier drains.
// Sits on an object that stays active, since it switches the one it shows.
#pragma once

#include "platform/scene/scene.h"

namespace th {

class Image;

class ShowWhileFilled : public ComponentOf<ShowWhileFilled> {
  public:
    Ref<Image> fill;
    ObjectRef shown;  // an ancestor of fill, or fill's own object

    static const TypeInfo& Type();
    static void describe(TypeBuilder<ShowWhileFilled>& t);

    void update() override;
};

}  // namespace th
