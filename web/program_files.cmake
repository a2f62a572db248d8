# The web program: the files a site is made from besides the show, as the
# web build writes them into build-web/program/ and the package installs
# them into share/quorvane/web/ (`qvres site` reads them from either).
#   QV_WEB_PAGE_FILES: the page's own, copied from web/;
#   QV_WEB_PROGRAM_FILES: those and the compiled program.
set(QV_WEB_PAGE_FILES index.html page.js quorvane-audio.js service-worker.js)
set(QV_WEB_PROGRAM_FILES ${QV_WEB_PAGE_FILES} quorvane.js quorvane.wasm)
