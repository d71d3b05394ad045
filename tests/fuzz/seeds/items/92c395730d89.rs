:1:36\n  |\n1 | /* é */ #[derive(FromRef)] struct S<T> { a: T }\n  | 
