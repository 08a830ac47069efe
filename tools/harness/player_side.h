// The player's side of the component boundary, declared here on its own: the harness
// must call the library the way the player does, so it shares nothing with the
// library's kit. Should the kit's form drift from the player's, the two no longer agree
// and the session fails.
//
// The form the player speaks:
//   - every object that crosses the boundary, either way, is a C++ object whose first
//     word points to its virtual table, the table's first entry being _dispatch, called
//     as a virtual member in the compiler's member convention (on 32-bit Windows: the
//     object in ECX, the four arguments on the stack, removed by the callee);
//   - params[i] points to the storage of argument i, retval to the caller's storage for
//     the answer; the result says whether the message was handled;
//   - the exports are plain C functions in the C convention.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <vector>

class PlayerObject {
public:
    virtual int _dispatch(int msg, void* retval, void** params = nullptr, int nparam = 0) = 0;

protected:
    ~PlayerObject() = default;
};

namespace player {

typedef int(__cdecl* GetVersionFn)();
typedef int(__cdecl* InitFn)(HINSTANCE module);
typedef PlayerObject*(__cdecl* EnumComponentFn)();

struct Guid {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
};

constexpr int COMPONENT_VERSION = 7;
constexpr uint32_t CONVERTER_SERVICE = 0x636F6E76;  // 'conv'

// Sent to a component.
enum : int {
    COMPONENT_NAME = 110,
    COMPONENT_GUID = 120,
    COMPONENT_REGISTER = 200,
    COMPONENT_CREATED = 400,
    COMPONENT_DESTROYED = 410,
    COMPONENT_DEREGISTER = 1000,
};

// Sent by a component to the player's API object.
enum : int {
    API_REGISTER_SERVICE = 400,
    API_DEREGISTER_SERVICE = 401,
    API_SERVICE_OWNER = 404,
    API_REGISTER_CONFIG = 6700,
    API_DEREGISTER_CONFIG = 6710,
};

// Sent to a service factory.
enum : int {
    FACTORY_TYPE = 100,
    FACTORY_NAME = 200,
    FACTORY_GUID = 210,
    FACTORY_GET = 300,      // int global lock
    FACTORY_RELEASE = 310,  // the interface
    FACTORY_TEST_STRING = 500,
    FACTORY_NOTIFY = 600,   // three ints
};

// Sent to a media converter.
enum : int {
    CONVERTER_ACCEPTS = 10,  // reader, name, chunk type text
    CONVERTER_OUTPUT_TYPE = 20,
    CONVERTER_CONFIG = 30,
    CONVERTER_PROCESS = 40,  // media info, chunk list, kill switch
    CONVERTER_LATENCY = 50,
    CONVERTER_PLACEMENT = 60,
    CONVERTER_CALLBACK = 70,
    CONVERTER_NOTIFY_80 = 80,
    CONVERTER_NOTIFY_90 = 90,
    CONVERTER_VALUE = 100,  // int
    CONVERTER_NOTIFY_110 = 110,
    CONVERTER_SELECTABLE = 120,
};

// Sent by a converter to the player's chunk list and chunks.
enum : int {
    LIST_CHUNK_OF_TYPE = 20,  // type text
    CHUNK_DATA = 20,
    CHUNK_SIZE = 30,
    CHUNK_INFO = 50,  // key text
};

template <typename T>
inline T Arg(void** params, int nparam, int i) {
    if (params == nullptr || i < 0 || i >= nparam || params[i] == nullptr) return T();
    return *static_cast<T*>(params[i]);
}

template <typename T>
inline void Answer(void* retval, const T& value) {
    if (retval != nullptr) std::memcpy(retval, &value, sizeof(T));
}

// What the harness last asked of the library, for the report should the library crash.
struct LastCall {
    const char* object = "";
    int msg = 0;
};
inline LastCall& Last() {
    static LastCall last;
    return last;
}

// A call into one of the library's objects, as the player makes it.
inline int Call(PlayerObject* target, const char* object, int msg, void* retval = nullptr,
                void** params = nullptr, int nparam = 0) {
    if (target == nullptr) return 0;
    Last().object = object;
    Last().msg = msg;
    return target->_dispatch(msg, retval, params, nparam);
}

template <typename T>
inline T Ask(PlayerObject* target, const char* object, int msg, T start, void** params = nullptr,
             int nparam = 0) {
    T answer = start;
    Call(target, object, msg, &answer, params, nparam);
    return answer;
}

inline LONG WINAPI ReportCrash(EXCEPTION_POINTERS* e) {
    std::printf("FAIL: the library crashed (exception 0x%08lX) answering message %d to the %s\n",
                e->ExceptionRecord->ExceptionCode, Last().msg, Last().object);
    std::fflush(stdout);
    ExitProcess(1);
    return EXCEPTION_EXECUTE_HANDLER;
}

// The addresses of the player-side objects alive now. A call from the library into one
// of them must arrive with the object itself as `this`; anything else means the library
// called in another convention, and the harness stops at once, before it trusts an
// argument (or a stack that the two sides would now unwind differently).
class LiveObjects {
public:
    static LiveObjects& Get() {
        static LiveObjects live;
        return live;
    }
    void Add(const void* object) {
        EnterCriticalSection(&lock_);
        objects_.push_back(object);
        LeaveCriticalSection(&lock_);
    }
    void Remove(const void* object) {
        EnterCriticalSection(&lock_);
        objects_.erase(std::find(objects_.begin(), objects_.end(), object));
        LeaveCriticalSection(&lock_);
    }
    bool Contains(const void* object) {
        EnterCriticalSection(&lock_);
        const bool found = std::find(objects_.begin(), objects_.end(), object) != objects_.end();
        LeaveCriticalSection(&lock_);
        return found;
    }

private:
    LiveObjects() { InitializeCriticalSection(&lock_); }
    CRITICAL_SECTION lock_;
    std::vector<const void*> objects_;
};

// Base of the objects the player hands to the library. CheckCall reads nothing through
// `this`: it compares the address with the live objects, then the message with those
// the object knows (a call in another convention also shifts every argument).
class PlayerSideObject : public PlayerObject {
public:
    PlayerSideObject() { LiveObjects::Get().Add(this); }
    ~PlayerSideObject() { LiveObjects::Get().Remove(this); }
    PlayerSideObject(const PlayerSideObject&) = delete;
    PlayerSideObject& operator=(const PlayerSideObject&) = delete;

protected:
    void CheckCall(const char* kind, int msg, std::initializer_list<int> known) const {
        if (!LiveObjects::Get().Contains(this)) {
            std::printf("FAIL: a call to the player's %s arrived with %p as the object, which is "
                        "none of the player's objects: the library did not call it as a member\n",
                        kind, static_cast<const void*>(this));
            std::fflush(stdout);
            ExitProcess(1);
        }
        if (std::find(known.begin(), known.end(), msg) == known.end()) {
            std::printf("FAIL: the player's %s got message %d, which it does not know\n", kind,
                        msg);
            std::fflush(stdout);
            ExitProcess(1);
        }
    }
};

}  // namespace player
