/* é */ #[derive(FromRef)] struct S<T> { a: T }
