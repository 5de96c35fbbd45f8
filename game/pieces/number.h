// The identity record of a numbered piece: face value, model family and ten-set index. Plain data;
// the slot manager adds face values and compares families.
#pragma once

#include "platform/scene/scene.h"

namespace th {

class Number : public ComponentOf<Number> {
  public:
    int numberValue = 0;        // face value, 1 to 9
    int modelID = 0;            // model family, 1 and up (0 is the slot manager's "none")
    int combinationNumber = 0;  // ten-set of its combination group, written by the spawner

    static const TypeInfo& Type();
    static void describe(TypeBuilder<Number>& t);
};

}  // namespace th
