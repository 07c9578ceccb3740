// Shared pieces of the physics tests: a fixture that steps exactly one fixed step per frame and
// puts the layer settings back, and a component that writes down every contact it hears.
#pragma once

#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/physics/Colliders.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/scene/GameObject.h"

namespace vask::test {

class PhysicsTest : public EngineTest {
protected:
    void TearDown() override {
        EngineTest::TearDown();
        Physics2D::ResetCollisionMatrix();
        Physics2D::queriesHitTriggers = true;
    }
    // Frames of exactly one fixed step each.
    static void Steps(int n) { Engine::StepFrames(n, Time::FixedDeltaTime); }

    static GameObject* Make(const std::string& name, Vector2 at, int layer = 0) {
        GameObject* go = GameObject::Create(name);
        go->transform().SetPosition(at);
        go->layer = layer;
        return go;
    }
};

// Writes "Enter:Other" style lines for every contact callback.
class ContactLog : public Component {
public:
    std::vector<std::string> lines;
    std::vector<Collision2D> collisions;

    void OnCollisionEnter2D(const Collision2D& c) override { Note("CollisionEnter", c); }
    void OnCollisionStay2D(const Collision2D& c) override { Note("CollisionStay", c); }
    void OnCollisionExit2D(const Collision2D& c) override { Note("CollisionExit", c); }
    void OnTriggerEnter2D(Collider2D& other) override { lines.push_back("TriggerEnter:" + other.gameObject()->name); }
    void OnTriggerStay2D(Collider2D& other) override { lines.push_back("TriggerStay:" + other.gameObject()->name); }
    void OnTriggerExit2D(Collider2D& other) override { lines.push_back("TriggerExit:" + other.gameObject()->name); }

    int Count(const std::string& line) const {
        int n = 0;
        for (const auto& l : lines) n += l == line;
        return n;
    }
    int IndexOf(const std::string& line) const {
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i] == line) return static_cast<int>(i);
        return -1;
    }
    // The lines without the Stay ones, which repeat every step.
    std::vector<std::string> Transitions() const {
        std::vector<std::string> out;
        for (const auto& l : lines)
            if (l.find("Stay") == std::string::npos) out.push_back(l);
        return out;
    }

private:
    void Note(const char* what, const Collision2D& c) {
        lines.push_back(std::string(what) + ":" + c.gameObject->name);
        collisions.push_back(c);
    }
};

}  // namespace vask::test
