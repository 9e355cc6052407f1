#pragma once
// Internal helpers over the Firebird client's OO API: the master and utility interfaces,
// status handling that turns client errors into DatabaseError, and an owning pointer for
// the reference-counted interfaces. Not part of the layer's public headers.

#include <firebird/Interface.h>

#include <string>
#include <utility>

#include "dest/database_error.h"

namespace dorvask::dest::fb {

Firebird::IMaster* Master();
Firebird::IUtil* Util();

// The status text as the client library formats it (lines joined with "\n").
std::string FormatStatus(Firebird::IStatus* status);
// The error of a failed call: the formatted text with the status codes and SQLSTATE.
DatabaseError StatusError(Firebird::IStatus* status);

// A status object for one sequence of calls; a failing call throws Firebird::FbException.
class Status {
  public:
    Status() : status_(Master()->getStatus()), wrapper_(status_) {}
    ~Status() { status_->dispose(); }
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;
    Firebird::ThrowStatusWrapper* get() { return &wrapper_; }

  private:
    Firebird::IStatus* status_;
    Firebird::ThrowStatusWrapper wrapper_;
};

// Runs f(status) and turns a client or server error into DatabaseError with its own text.
template <typename F>
auto Call(F&& f) {
    Status status;
    try {
        return f(status.get());
    } catch (const Firebird::FbException& e) {
        throw StatusError(e.getStatus());
    }
}

// Owns one reference of a reference-counted interface.
template <typename T>
class Ref {
  public:
    Ref() = default;
    explicit Ref(T* p) : p_(p) {}
    ~Ref() { reset(); }
    Ref(Ref&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    Ref& operator=(Ref&& other) noexcept {
        if (this != &other) {
            reset();
            p_ = std::exchange(other.p_, nullptr);
        }
        return *this;
    }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

    void reset(T* p = nullptr) {
        if (p_) p_->release();
        p_ = p;
    }
    T* release() { return std::exchange(p_, nullptr); }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

  private:
    T* p_ = nullptr;
};

}  // namespace dorvask::dest::fb
