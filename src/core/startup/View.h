#pragma once

#include "core/startup/Base.h"
#include "core/startup/IView.h"

namespace city {

// A component that can listen to framework messages. It stops listening when
// it ends.
class View : public Base, public IView {
public:
    ~View() override;
    void onMessage(const Message& message) override {}
};

}  // namespace city
