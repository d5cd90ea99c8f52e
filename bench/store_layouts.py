#!/usr/bin/env python3
"""How the two ways of making a transaction atomic across the station's databases compare, on the
machine's own disk, with synchronous=FULL (the numbers behind the store chosen in docs/database.md):

  (a) every database's tables in one file, write-ahead log (what the embedded server does);
  (b) a file main database with one file per database attached, in a rollback-journal mode, so
      that SQLite's super-journal makes a transaction over several files atomic.

Times a save writing three databases, a counter draw (update and read back) and a small read.
Usage: bench/store_layouts.py [scratch folder]   (default: a temporary folder)
"""
import os, shutil, sqlite3, sys, tempfile, time

DBS = ['patient_data', 'build_file', 'station', 'billing', 'inventory', 'password', 'clinical_area', 'reports']


def fresh(d):
    shutil.rmtree(d, ignore_errors=True)
    os.makedirs(d)


def attached_files(d, mode):
    fresh(d)
    c = sqlite3.connect(os.path.join(d, 'main.db'), isolation_level=None)
    c.execute('pragma journal_mode=%s' % mode)
    c.execute('pragma synchronous=FULL')
    for n in DBS:
        c.execute('attach ? as %s' % n, (os.path.join(d, n + '.db'),))
        c.execute('pragma %s.journal_mode=%s' % (n, mode))
        c.execute('pragma %s.synchronous=FULL' % n)
        c.execute('create table %s.t (id integer primary key, v text)' % n)
        c.execute('create table %s.counter (n integer)' % n)
        c.execute('insert into %s.counter values (0)' % n)
    return c, lambda n: n + '.t', lambda n: n + '.counter'


def one_file(d):
    fresh(d)
    c = sqlite3.connect(os.path.join(d, 'store.db'), isolation_level=None)
    c.execute('pragma journal_mode=WAL')
    c.execute('pragma synchronous=FULL')
    for n in DBS:
        c.execute('create table %s__t (id integer primary key, v text)' % n)
        c.execute('create table %s__counter (n integer)' % n)
        c.execute('insert into %s__counter values (0)' % n)
    return c, lambda n: n + '__t', lambda n: n + '__counter'


def run(name, c, table, counter, n=200):
    s = time.perf_counter()
    for _ in range(n):
        c.execute('begin immediate')
        for db in ('patient_data', 'billing', 'station'):
            c.execute('insert into %s (v) values (?)' % table(db), ('x' * 100,))
        c.execute('commit')
    save = (time.perf_counter() - s) / n * 1000
    s = time.perf_counter()
    for _ in range(n):
        c.execute('begin immediate')
        c.execute('update %s set n = n + 1' % counter('patient_data'))
        c.execute('select n from %s' % counter('patient_data')).fetchone()
        c.execute('commit')
    draw = (time.perf_counter() - s) / n * 1000
    s = time.perf_counter()
    for _ in range(n * 5):
        c.execute('select count(*) from %s' % table('patient_data')).fetchone()
    read = (time.perf_counter() - s) / (n * 5) * 1000
    print('%-34s save over 3 databases %6.2f ms   counter draw %6.2f ms   read %.3f ms' % (name, save, draw, read))
    c.close()


def main():
    base = sys.argv[1] if len(sys.argv) > 1 else tempfile.mkdtemp(prefix='store-layouts-')
    for mode in ('DELETE', 'TRUNCATE', 'PERSIST'):
        run('(b) attached files, journal ' + mode, *attached_files(os.path.join(base, 'b' + mode), mode))
    run('(a) one file, write-ahead log', *one_file(os.path.join(base, 'a')))
    if len(sys.argv) <= 1:
        shutil.rmtree(base, ignore_errors=True)


if __name__ == '__main__':
    main()
