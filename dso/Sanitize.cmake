# Numbers an oscilloscope sends reach integer conversions all over the
# stack: the sanitizer build checks those conversions too (GCC leaves
# float-cast-overflow out of "undefined"; clang's fuzz build has it already).
# Every folder of the stack includes this before it declares its library.
if(PELLUCAST_SANITIZE AND NOT PELLUCAST_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-fsanitize=float-cast-overflow -fno-sanitize-recover=float-cast-overflow)
endif()
