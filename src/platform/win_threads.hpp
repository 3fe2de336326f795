#pragma once
// Stand-in groups for the performance data helper (PDH) counters and for thread settings.
// Included through platform/win.hpp.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "platform/record_layout.hpp"
#include "platform/win_core.hpp"

namespace zorvan::win {

// ---- performance counters --------------------------------------------------------------------
using PdhQuery = std::uint64_t;    // 0 is never a valid one
using PdhCounter = std::uint64_t;  // 0 is never a valid one

inline constexpr std::uint32_t kPdhFmtLong = 0x00000100;
inline constexpr std::uint32_t kPdhFmtDouble = 0x00000200;
inline constexpr std::uint32_t kPdhFmtLarge = 0x00000400;
inline constexpr std::uint32_t kPdhFmtNoCap100 = 0x00008000;
// PDH status codes (also used as CStatus of a value).
inline constexpr std::uint32_t kPdhCstatusValidData = 0x00000000;
inline constexpr std::uint32_t kPdhCstatusNewData = 0x00000001;
inline constexpr std::uint32_t kPdhCstatusNoInstance = 0x800007D1;
inline constexpr std::uint32_t kPdhMoreData = 0x800007D2;
inline constexpr std::uint32_t kPdhNoData = 0x800007D5;
inline constexpr std::uint32_t kPdhCstatusNoObject = 0xC0000BB8;
inline constexpr std::uint32_t kPdhCstatusNoCounter = 0xC0000BB9;
inline constexpr std::uint32_t kPdhCstatusInvalidData = 0xC0000BBA;
inline constexpr std::uint32_t kPdhInvalidHandle = 0xC0000BBC;
inline constexpr std::uint32_t kPdhInvalidArgument = 0xC0000BBD;
inline constexpr std::uint32_t kPdhCstatusBadCountername = 0xC0000BC0;
inline constexpr std::uint32_t kPdhInvalidData = 0xC0000BC6;

// PDH_FMT_COUNTERVALUE with the union's variants side by side.
struct PdhFmtCounterValue {
    std::uint32_t c_status = 0;
    std::int32_t long_value = 0;
    double double_value = 0.0;
    std::int64_t large_value = 0;
};

// PdhGetFormattedCounterArrayW fills its buffer with item_count PDH_FMT_COUNTERVALUE_ITEM_W
// records of 24 bytes, followed by the instance names they point to. The records live in the
// caller's own memory, so their numbers are in the machine's order (little-endian).
inline constexpr std::uint32_t kPdhFmtCounterValueItemSize = 24;
inline constexpr std::uint32_t kPdhItemNameOffset = 0;      // 64 bits: the instance name's address
inline constexpr std::uint32_t kPdhItemStatusOffset = 8;    // 32 bits: CStatus
inline constexpr std::uint32_t kPdhItemPaddingOffset = 12;  // four bytes
inline constexpr std::uint32_t kPdhItemValueOffset = 16;    // eight bytes: a double for kPdhFmtDouble
static_assert(misplaced_field({{kPdhItemNameOffset, 8},
                               {kPdhItemStatusOffset, 4},
                               {kPdhItemPaddingOffset, 4},
                               {kPdhItemValueOffset, 8}},
                              kPdhFmtCounterValueItemSize) == kEveryFieldInPlace);

class PerfCounters {
public:
    virtual ~PerfCounters() = default;
    // PdhOpenQueryW; every function returns the PDH status (0 success).
    virtual std::uint32_t open_query(const char16_t* data_source, std::uint64_t user_data, PdhQuery* query) = 0;
    // PdhAddEnglishCounterW.
    virtual std::uint32_t add_english_counter(PdhQuery query, const char16_t* path, std::uint64_t user_data,
                                              PdhCounter* counter) = 0;
    // PdhCollectQueryData.
    virtual std::uint32_t collect_query_data(PdhQuery query) = 0;
    // PdhGetFormattedCounterValue; type may be null.
    virtual std::uint32_t get_formatted_counter_value(PdhCounter counter, std::uint32_t format, std::uint32_t* type,
                                                      PdhFmtCounterValue* value) = 0;
    // PdhGetFormattedCounterArrayW: *buffer_size is the buffer's size on entry and the bytes
    // needed or written on return; an empty or small buffer gives kPdhMoreData.
    virtual std::uint32_t get_formatted_counter_array(PdhCounter counter, std::uint32_t format,
                                                      std::uint32_t* buffer_size, std::uint32_t* item_count,
                                                      std::span<std::uint8_t> buffer) = 0;
    // PdhCloseQuery (closes its counters too).
    virtual std::uint32_t close_query(PdhQuery query) = 0;
};

// ---- threads ---------------------------------------------------------------------------------
inline constexpr std::int32_t kThreadPriorityIdle = -15;
inline constexpr std::int32_t kThreadPriorityLowest = -2;
inline constexpr std::int32_t kThreadPriorityBelowNormal = -1;
inline constexpr std::int32_t kThreadPriorityNormal = 0;
inline constexpr std::int32_t kThreadPriorityAboveNormal = 1;
inline constexpr std::int32_t kThreadPriorityHighest = 2;
inline constexpr std::int32_t kThreadPriorityTimeCritical = 15;

// THREAD_INFORMATION_CLASS and THREAD_POWER_THROTTLING_STATE (version, control mask, state
// mask: three u32, 12 bytes).
inline constexpr std::uint32_t kThreadPowerThrottling = 3;
inline constexpr std::uint32_t kThreadPowerThrottlingCurrentVersion = 1;
inline constexpr std::uint32_t kThreadPowerThrottlingExecutionSpeed = 0x1;
inline constexpr std::uint32_t kThreadPowerThrottlingStateSize = 12;

// HRESULTs of the thread description calls.
inline constexpr std::int32_t kSOk = 0;
inline constexpr std::int32_t kEInvalidArg = static_cast<std::int32_t>(0x80070057);
inline constexpr std::int32_t kEHandle = static_cast<std::int32_t>(0x80070006);

class Threads {
public:
    virtual ~Threads() = default;
    // CreateThread with the given stack size: the body runs on the new thread and must not
    // throw. Returns the thread's handle, or 0 (last error set) when no thread could be made;
    // the body is then dropped without running.
    virtual Handle create_thread(std::size_t stack_size, std::function<void()> body) = 0;
    // WaitForSingleObject on a thread handle: kWaitObject0 once the thread has ended,
    // kWaitTimeout, or kWaitFailed (last error set) for a handle that is not an open thread.
    virtual std::uint32_t wait_for_thread(Handle thread, std::uint32_t timeout_ms) = 0;
    // CloseHandle on a thread handle. A thread still running goes on on its own (detached).
    virtual bool close_thread(Handle thread) = 0;
    // GetCurrentThread: a pseudo-handle (kCurrentThread) that needs no closing.
    virtual Handle current_thread() = 0;
    // GetCurrentThreadId.
    virtual std::uint32_t current_thread_id() = 0;
    // SetThreadPriority.
    virtual bool set_thread_priority(Handle thread, std::int32_t priority) = 0;
    // SetThreadInformation with the raw information record.
    virtual bool set_thread_information(Handle thread, std::uint32_t info_class,
                                        std::span<const std::uint8_t> information) = 0;
    // SetThreadDescription / GetThreadDescription: HRESULT (0 success).
    virtual std::int32_t set_thread_description(Handle thread, const char16_t* description) = 0;
    virtual std::int32_t get_thread_description(Handle thread, std::u16string* description) = 0;
};

}  // namespace zorvan::win
