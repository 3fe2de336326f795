#pragma once
// The two answers to a state lock left poisoned by a failed task: the CommandFailure of kind
// "server" for the commands that answer one, the plain text for the others. On that path the
// lock is released at once; the poisoned flag stays for the rest of the process.
#include <string>

#include "app/state/command_failure.hpp"
#include "base/poison_mutex.hpp"
#include "base/result.hpp"

namespace zorvan::app {

template <class T>
using FieldGuard = typename base::PoisonMutex<T>::Guard;

template <class T>
base::Result<FieldGuard<T>, CommandFailure> lock_state(base::PoisonMutex<T>& field) {
    auto guard = field.lock_unpoisoned();
    if (!guard) return base::make_err(poisoned_lock_failure());
    return std::move(*guard);
}

template <class T>
base::Result<FieldGuard<T>, std::string> lock_state_text(base::PoisonMutex<T>& field) {
    auto guard = field.lock_unpoisoned();
    if (!guard) return base::make_err(std::string(kPoisonedLockText));
    return std::move(*guard);
}

}  // namespace zorvan::app
