# Makes the Windows Installer package from the files of the Windows zip, with wixl:
#   cmake -DSTAGE=FOLDER -DVERSION=X.Y.Z -DMSI=OUTPUT.msi -P cmake/windows-msi.cmake
# The product code is made from the version (the same version, the same code), the upgrade code
# is fixed in windows.wxs.in.
foreach(v STAGE VERSION MSI)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "usage: cmake -DSTAGE=FOLDER -DVERSION=X.Y.Z -DMSI=OUTPUT.msi -P ${CMAKE_CURRENT_LIST_FILE}")
  endif()
endforeach()
set(PK_VERSION ${VERSION})
string(UUID PK_PRODUCT_CODE NAMESPACE 1A8A3A09-FC4D-4715-A125-C60D5CCE53AF
       NAME "Paint Kettle ${VERSION} x64" TYPE SHA1 UPPER)
get_filename_component(out ${MSI} DIRECTORY)
get_filename_component(name ${MSI} NAME_WLE)
set(wxs ${out}/${name}.wxs)
configure_file(${CMAKE_CURRENT_LIST_DIR}/windows.wxs.in ${wxs} @ONLY)
file(COPY ${CMAKE_CURRENT_LIST_DIR}/../assets/paint-kettle.ico DESTINATION ${out})
find_program(WIXL wixl REQUIRED)
# wixl finds the files, named without a folder, in the folder it runs in (the program's) and in
# the one of the .wxs (the icon).
execute_process(COMMAND ${WIXL} -a x64 -o ${MSI} ${wxs} WORKING_DIRECTORY ${STAGE}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "wixl could not make ${MSI}")
endif()
