#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace app {

// The root's long-lived state objects, one of each type, kept in the order they were
// registered. Each one is created the first time something asks for it (so an object may ask
// for one registered after it in its factory) and all of them are destroyed together, the last
// created first, so that nothing outlives an object it was given.
class StateObjects {
public:
    StateObjects() = default;
    StateObjects(const StateObjects&) = delete;
    StateObjects& operator=(const StateObjects&) = delete;
    ~StateObjects() { clear(); }

    template <class T> using Factory = std::function<std::unique_ptr<T>()>;

    // Registers a type with the factory that makes its one instance.
    template <class T> void add(Factory<T> make) {
        static_assert(std::is_base_of_v<QObject, T>);
        Slot& slot = addSlot(typeid(T), T::staticMetaObject.className());
        slot.make = [make = std::move(make)]() -> std::unique_ptr<QObject> { return make(); };
    }

    // Registers an instance that someone else made and owns; it is never destroyed here.
    template <class T> void addExisting(T& object) {
        static_assert(std::is_base_of_v<QObject, T>);
        Slot& slot = addSlot(typeid(T), T::staticMetaObject.className());
        slot.object = &object;
        m_created.push_back(m_slots.size() - 1);
    }

    // The instance, created on the first call. Throws std::logic_error for a type that was never
    // registered, or one whose factory asks for itself.
    template <class T> T& get() {
        return static_cast<T&>(*instance(typeid(T), T::staticMetaObject.className()));
    }

    // The instance when it has been created; nothing is created.
    template <class T> T* ifCreated() const {
        const auto found = m_index.find(typeid(T));
        return found == m_index.end() ? nullptr : static_cast<T*>(m_slots[found->second].object);
    }

    // The class names in the order of registration.
    QList<QByteArray> registeredNames() const {
        QList<QByteArray> names;
        for (const Slot& slot : m_slots)
            names.append(slot.name);
        return names;
    }

    // The class names in the order of creation.
    QList<QByteArray> createdNames() const {
        QList<QByteArray> names;
        for (const std::size_t index : m_created)
            names.append(m_slots[index].name);
        return names;
    }

    // Destroys what was created here, the last created first.
    void clear() {
        while (!m_created.empty()) {
            Slot& slot = m_slots[m_created.back()];
            m_created.pop_back();
            slot.owned.reset();
            slot.object = nullptr;
        }
    }

private:
    struct Slot {
        QByteArray name;
        std::function<std::unique_ptr<QObject>()> make;
        std::unique_ptr<QObject> owned;
        QObject* object = nullptr;
        bool creating = false;
    };

    Slot& addSlot(const std::type_info& type, const char* name) {
        if (m_index.contains(type))
            throw std::logic_error(std::string("registered twice: ") + name);
        m_index.emplace(type, m_slots.size());
        m_slots.push_back(Slot{name, {}, {}, nullptr, false});
        return m_slots.back();
    }

    QObject* instance(const std::type_info& type, const char* name) {
        const auto found = m_index.find(type);
        if (found == m_index.end())
            throw std::logic_error(std::string("not registered: ") + name);
        const std::size_t index = found->second;
        if (m_slots[index].object)
            return m_slots[index].object;
        if (m_slots[index].creating)
            throw std::logic_error(std::string("asks for itself while being made: ") + name);
        m_slots[index].creating = true;
        std::unique_ptr<QObject> made;
        try {
            made = m_slots[index].make();
        } catch (...) {
            m_slots[index].creating = false;
            throw;
        }
        // The factory may have created others meanwhile: look the slot up again.
        Slot& slot = m_slots[index];
        slot.creating = false;
        if (!made)
            throw std::logic_error(std::string("the factory made nothing: ") + name);
        slot.owned = std::move(made);
        slot.object = slot.owned.get();
        m_created.push_back(index);
        return slot.object;
    }

    std::vector<Slot> m_slots;
    std::unordered_map<std::type_index, std::size_t> m_index;
    std::vector<std::size_t> m_created;
};

} // namespace app
