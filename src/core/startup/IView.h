/*
 * Abstract receiver of messages; an implementer has to supply onMessage.
 */
#pragma once

#include "core/startup/Message.h"

namespace city {

class IView {
public:
    virtual ~IView() = default;
    virtual void onMessage(const Message& message) = 0;
};

}  // namespace city
