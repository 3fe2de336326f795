// The test targets' shared precompiled header is built with this file (tests/CMakeLists.txt).
