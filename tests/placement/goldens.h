#pragma once

// Expected texts of the order maps, kept apart from the test classes.
namespace golden {
const char* payload0();
const char* payload1();
const char* payload2();
const char* payload3();
const char* payload4();
const char* storedOfflineOrder();
const char* legacyOfflineOrder();
} // namespace golden
