// Value.h: AbstractValue, the base of every attribute value kind, and Value, the template that
// holds a kind's payload.
#pragma once

#include <utility>

namespace Plastivox {

struct AbstractValue {
    virtual ~AbstractValue() = default;
    virtual bool IsScalar() const = 0;
};

// Kind derives from Value<Kind, Payload>; the single-value kinds override IsScalar.
template <typename Kind, typename Payload>
struct Value : AbstractValue {
    using DataType = Payload;

    Payload Data{};

    Value() = default;
    Value(Payload data) : Data(std::move(data)) {}

    bool IsScalar() const override { return false; }
};

}  // namespace Plastivox
