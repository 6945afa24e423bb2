# What the Debian package installs and how CPack builds it (scripts/package.sh).
include(GNUInstallDirs)

# cpack installs what is built already: scripts/package.sh builds first, and
# the package test must not start a build of the whole tree from inside ctest.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(chengyan_app_id cn.chengyan.Chengyan)
set(chengyan_pkg_dir ${CMAKE_CURRENT_LIST_DIR})
set(chengyan_pkg_out ${CMAKE_BINARY_DIR}/packaging)

install(TARGETS chengyan chengyan-admin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${chengyan_pkg_dir}/${chengyan_app_id}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${chengyan_pkg_dir}/${chengyan_app_id}.metainfo.xml.in
               ${chengyan_pkg_out}/${chengyan_app_id}.metainfo.xml @ONLY)
install(FILES ${chengyan_pkg_out}/${chengyan_app_id}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${chengyan_pkg_dir}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Icons: drawn at build time at the sizes desktops ask the hicolor theme for.
set(chengyan_icon_sizes 16 22 24 32 48 64 128 256)
add_executable(chengyan_make_icons ${chengyan_pkg_dir}/make_icons.cpp)
target_link_libraries(chengyan_make_icons PRIVATE Qt6::Gui)
set(chengyan_icon_files)
foreach(size ${chengyan_icon_sizes})
  list(APPEND chengyan_icon_files ${chengyan_pkg_out}/icons/${size}x${size}/apps/chengyan.png)
endforeach()
add_custom_command(OUTPUT ${chengyan_icon_files}
  COMMAND chengyan_make_icons ${chengyan_pkg_out}/icons ${chengyan_icon_sizes}
  DEPENDS chengyan_make_icons
  COMMENT "Drawing the program's icons")

# Manual pages and changelog, compressed as Debian wants them.
set(chengyan_gz_files)
foreach(page chengyan.1 chengyan-admin.1 changelog)
  if(page STREQUAL changelog)
    set(src ${chengyan_pkg_dir}/changelog)
  else()
    set(src ${chengyan_pkg_dir}/man/${page})
  endif()
  configure_file(${src} ${chengyan_pkg_out}/${page} @ONLY)
  add_custom_command(OUTPUT ${chengyan_pkg_out}/${page}.gz
    COMMAND gzip -9nf -k ${chengyan_pkg_out}/${page}
    DEPENDS ${chengyan_pkg_out}/${page} ${src})
  list(APPEND chengyan_gz_files ${chengyan_pkg_out}/${page}.gz)
endforeach()
add_custom_target(chengyan_package_files ALL DEPENDS ${chengyan_icon_files} ${chengyan_gz_files})

foreach(size ${chengyan_icon_sizes})
  install(FILES ${chengyan_pkg_out}/icons/${size}x${size}/apps/chengyan.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${chengyan_pkg_out}/chengyan.1.gz ${chengyan_pkg_out}/chengyan-admin.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${chengyan_pkg_out}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Dependencies: the libraries the programs link come from dpkg-shlibdeps;
# what they load or use by name (SQL drivers, fonts, Qt's translations) are
# the lines of scripts/packages.txt marked "# runtime".
file(STRINGS ${CMAKE_SOURCE_DIR}/scripts/packages.txt chengyan_package_lines REGEX "#[ \t]*runtime")
set(chengyan_runtime_packages)
foreach(line ${chengyan_package_lines})
  string(REGEX REPLACE "[ \t]*#.*" "" name "${line}")
  string(STRIP "${name}" name)
  if(name)
    list(APPEND chengyan_runtime_packages ${name})
  endif()
endforeach()
list(JOIN chengyan_runtime_packages ", " CPACK_DEBIAN_PACKAGE_DEPENDS)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME chengyan)
set(CPACK_PACKAGE_VENDOR "Chengyan developers")
set(CPACK_PACKAGE_CONTACT "Chengyan developers <dev@chengyan.cn>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "sales management for a small stationery shop")
set(CPACK_PACKAGE_DESCRIPTION
    "A desktop system with which a small stationery and office-supplies shop runs
its trade: products, customers and staff; purchases and returns; sales,
repair and customer-return documents; counter sales with receipts; customer
accounts; the shop's own income and expenses; lists, rankings and summaries.
It keeps its data in an embedded SQLite database or on a PostgreSQL server
shared by several tills. Its windows are in Chinese.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
