// The types of data_maker.mjs.
export interface FlatFolder {
  files: number;
  /** The name of file `i` (from 0). */
  name: (i: number) => string;
  content?: string | Buffer;
  dirs?: number;
  dirName?: (i: number) => string;
}

/** Makes `dir` (and its parents) with the files and folders given; answers `dir`. */
export declare function makeFlatFolder(dir: string, spec: FlatFolder): string;

/** The benchmarks' flat folder ("file-000001.txt"…, "dir-00001"…), made once. */
export declare function benchFlatFolder(dir: string, files: number, dirs?: number): string;
