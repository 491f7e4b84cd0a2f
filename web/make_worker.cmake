# Writes the site's service worker: its cache is named after a hash of every
# other file of the site, so that each build with a change is a new version,
# and it keeps them all. Run with -DSITE_DIR= and -DTEMPLATE=.
file(GLOB site_files RELATIVE ${SITE_DIR} ${SITE_DIR}/*)
list(REMOVE_ITEM site_files service_worker.js)
list(SORT site_files)
set(hashes "")
set(listed "'./'")
foreach(name ${site_files})
  file(SHA256 ${SITE_DIR}/${name} hash)
  string(APPEND hashes "${name} ${hash}\n")
  string(APPEND listed ", '${name}'")
endforeach()
string(SHA256 version "${hashes}")
string(SUBSTRING ${version} 0 16 GURDO_SITE_VERSION)
set(GURDO_SITE_FILES ${listed})
configure_file(${TEMPLATE} ${SITE_DIR}/service_worker.js @ONLY)
