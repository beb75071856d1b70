# The plain category QNObject(AXPrivate), the star-rating function and the
# reader of cell-configuration text lines: one source for the store UI
# plug-in and the store app plug-in, which compiles them into its bundle too.
set(MEDIAMART_SHARED_DIR ${CMAKE_SOURCE_DIR}/accessibility/Mediamart)
set(MEDIAMART_SHARED_SOURCES
  ${MEDIAMART_SHARED_DIR}/AXPrivate.cpp
  ${MEDIAMART_SHARED_DIR}/StarString.cpp
  ${MEDIAMART_SHARED_DIR}/StoreStrings.cpp)
