// Runs inside the module, before main: the preference store lives in /prefs, a folder
// kept in the browser's IndexedDB (as is /cache, the baked navigation meshes). Both are
// read back before the game starts and written through by Module.colonyPersist, which
// the game awaits before each frame.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  FS.mkdir('/prefs');
  FS.mount(IDBFS, {}, '/prefs');
  // The baked navigation meshes are kept there too, so a reload does not build them again.
  FS.mkdir('/cache');
  FS.mount(IDBFS, {}, '/cache');
  ENV['XDG_CACHE_HOME'] = '/cache';
  addRunDependency('colony-prefs');
  FS.syncfs(true, function (error) {
    if (error) console.error('colony: the stored preferences could not be read: ' + error);
    colonyStored = colonyPrefsStamp();
    removeRunDependency('colony-prefs');
  });
});

var colonyStored = '';

// Names, sizes and change times of the store's files: cheap to take every frame.
function colonyPrefsStamp() {
  var stamp = [];
  var walk = function (folder) {
    FS.readdir(folder).forEach(function (name) {
      if (name === '.' || name === '..') return;
      var path = folder + '/' + name;
      var stat = FS.stat(path) || {};
      if (FS.isDir(stat.mode)) return walk(path);
      stamp.push(path + ':' + stat.size + ':' + (stat.mtime ? stat.mtime.getTime() : 0));
    });
  };
  walk('/prefs');
  walk('/cache');
  return stamp.join('|');
}

Module['colonyPersist'] = function () {
  var stamp = colonyPrefsStamp();
  if (stamp === colonyStored) return Promise.resolve();
  return new Promise(function (resolve) {
    FS.syncfs(false, function (error) {
      // Not marked written on an error, so the next frame tries again.
      if (error) console.error('colony: the preferences could not be stored: ' + error);
      else colonyStored = stamp;
      resolve();
    });
  });
};
