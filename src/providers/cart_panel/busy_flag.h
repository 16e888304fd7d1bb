#pragma once

#include <QPointer>

namespace cartpanel {

// Sets an object's busy flag for a scope and clears it on every way out, unless the object is
// gone by then (a coroutine may outlive it).
template <class Owner> class BusyFlag {
public:
    BusyFlag(Owner* owner, bool Owner::*flag)
        : m_owner(owner)
        , m_flag(flag) {
        owner->*m_flag = true;
    }
    ~BusyFlag() {
        if (m_owner)
            m_owner.data()->*m_flag = false;
    }
    BusyFlag(const BusyFlag&) = delete;
    BusyFlag& operator=(const BusyFlag&) = delete;

private:
    QPointer<Owner> m_owner;
    bool Owner::*m_flag;
};

} // namespace cartpanel
