/*
 * Registers a piece's three identity numbers by name with the type system and adds no behaviour of
 * its own.
 */
#include "game/pieces/number.h"

namespace th {

const TypeInfo& Number::Type() {
    static const TypeInfo t = makeTypeInfo<Number>("Number");
    return t;
}

void Number::describe(TypeBuilder<Number>& t) {
    t.field("numberValue", &Number::numberValue)
        .field("modelID", &Number::modelID)
        .field("combinationNumber", &Number::combinationNumber);
}

}  // namespace th
