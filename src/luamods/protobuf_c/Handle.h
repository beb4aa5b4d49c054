#pragma once

#include <cstdint>

namespace city::luamods::pbc {

// Scripts pass objects back as light userdata; a kind tag at the start of
// each object lets the binding reject a handle of the wrong sort.
enum class HandleKind : uint32_t {
    Dead = 0,
    Schema = 0x70626531,
    ReadMessage = 0x70627231,
    WriteMessage = 0x70627731,
    Pattern = 0x70627031,
};

class Handle {
public:
    explicit Handle(HandleKind kind) : kind_(kind) {}
    ~Handle() { kind_ = HandleKind::Dead; }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    HandleKind kind() const { return kind_; }

    // A root is freed by scripts; the rest belong to their parent message.
    bool root() const { return root_; }
    void setRoot() { root_ = true; }
    // Once a collector owns an object, explicit deletes leave it alone.
    bool collected() const { return collected_; }
    void setCollected() { collected_ = true; }
    bool deletable() const { return root_ && !collected_; }

private:
    HandleKind kind_;
    bool root_ = false;
    bool collected_ = false;
};

}  // namespace city::luamods::pbc
