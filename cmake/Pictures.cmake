# corandel_pictures: every view rendered in fixed states into PNGs, and a
# pixel comparison of two such folders (scripts/view_pictures.sh).
add_executable(corandel_pictures ${CMAKE_CURRENT_SOURCE_DIR}/tools/ViewPictures.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/support/QuietX.cpp)
target_link_libraries(corandel_pictures PRIVATE corandel_core)
target_include_directories(corandel_pictures PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR}/tests/ui)
