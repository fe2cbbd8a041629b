# VESKLAR_SANITIZE=address,undefined (or thread): every target of the project, ours and the
# tests, is compiled and linked with those sanitizers. The libraries come from the system and
# are not instrumented; cmake/sanitizers holds the suppressions for what they do on their own.
if(NOT VESKLAR_SANITIZE)
    return()
endif()
if(VESKLAR_SANITIZE MATCHES "thread" AND VESKLAR_SANITIZE MATCHES "address")
    message(FATAL_ERROR "VESKLAR_SANITIZE: thread cannot be combined with address")
endif()
add_compile_options(-fsanitize=${VESKLAR_SANITIZE} -fno-omit-frame-pointer -g)
add_link_options(-fsanitize=${VESKLAR_SANITIZE})
set(VESKLAR_SANITIZER_OPTIONS_DIR ${PROJECT_SOURCE_DIR}/cmake/sanitizers)
